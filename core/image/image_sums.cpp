#include "core/image/image_sums.h"

#include <array>

namespace {

// Built on first use, so that a run that needs no CRC pays nothing for it.
const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

std::string HexDigits(std::uint32_t value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = "0123456789ABCDEF"[value & 0xF];
  return text;
}

}  // namespace

std::uint16_t ImageSum16(const EpromBytes& image) {
  std::uint32_t sum = 0;
  for (const std::uint8_t byte : image) sum += byte;
  return static_cast<std::uint16_t>(sum);
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  const auto& table = CrcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string Hex16(std::uint16_t value) { return HexDigits(value, 4); }
std::string Hex32(std::uint32_t value) { return HexDigits(value, 8); }
