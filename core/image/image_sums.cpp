#include "core/image/image_sums.h"

#include <zlib.h>

#include <algorithm>

#include "core/image/hex_stream.h"

namespace {

std::string HexDigits(std::uint32_t value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = HexDigit(value & 0xF);
  return text;
}

}  // namespace

std::uint16_t ImageSum16(const EpromBytes& image) {
  std::uint32_t sum = 0;
  for (const std::uint8_t byte : image) sum += byte;
  return static_cast<std::uint16_t>(sum);
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  // zlib's: on an image twice as fast as slice-by-8 and nine times as fast
  // as a byte at a time. Its length is 32 bits, so more goes in parts.
  uLong crc = crc32(0L, Z_NULL, 0);
  while (size > 0) {
    const uInt part = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc = crc32(crc, data, part);
    data += part;
    size -= part;
  }
  return static_cast<std::uint32_t>(crc);
}

std::string Hex16(std::uint16_t value) { return HexDigits(value, 4); }
std::string Hex32(std::uint32_t value) { return HexDigits(value, 8); }
