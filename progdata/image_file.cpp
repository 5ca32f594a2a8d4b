/*
 * Reads an EPROM image from HEX text or raw bytes, or refuses it with a message. ReadImageBytes
 * settles the format and copies a binary itself; HEX goes to ReadHex, which first collects the
 * data bytes with their full addresses and only then decides where the image begins and fills it.
 */
#include "progdata/image_file.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ParseHexBytes(std::string_view text, std::vector<std::uint8_t>& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]), low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

// The short end record this program has always written.
constexpr std::string_view kShortEnd = ":00000001";

struct Placed {
  std::uint32_t address;
  std::uint8_t value;
};

// image stays untouched until the records and the address window have passed; a conflict between
// two bytes, found after that, leaves it partly filled.
bool ReadHex(std::string_view text, EpromBytes& image, std::string& error) {
  std::vector<Placed> data;
  std::vector<std::uint8_t> record;
  std::uint32_t base = 0;
  bool ended = false;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::string where = "regel " + std::to_string(lineNumber) + ": ";
    if (ended) {
      error = where + "tekst na het eindrecord";
      return false;
    }
    // Tested before parsing: its four bytes, without a checksum, would fail the minimum of five
    // below.
    if (line == kShortEnd) {
      ended = true;
      continue;
    }
    // Count, two address bytes, type and checksum make five, plus the payload. The minimum is
    // tested before record[0] is read, as a lone colon gives an empty record.
    if (line[0] != ':' || !ParseHexBytes(line.substr(1), record) || record.size() < 5 ||
        record.size() != 5u + record[0]) {
      error = where + "geen Intel HEX-record";
      return false;
    }
    // The checksum byte brings the 8-bit sum to 0: 00 00 00 01 FF adds up to 256.
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : record) sum = static_cast<std::uint8_t>(sum + byte);
    if (sum != 0) {
      error = where + "controlegetal klopt niet";
      return false;
    }
    const std::uint32_t address = (record[1] << 8) | record[2];
    const std::uint8_t* payload = record.data() + 4;
    switch (record[3]) {
      case 0x00:
        // The offset wraps within 64 KB: the byte after FFFFh goes to 0000h of the same base.
        for (int i = 0; i < record[0]; ++i)
          data.push_back({base + ((address + i) & 0xFFFF), payload[i]});
        break;
      case 0x01:
        ended = true;
        break;
      case 0x02:
      case 0x04:
        if (record[0] != 2) {
          error = where + "adresrecord zonder twee bytes";
          return false;
        }
        // Holds for the data records that follow. Type 2 with 1000h and type 4 with 0001h both
        // give base 10000h.
        base = static_cast<std::uint32_t>((payload[0] << 8) | payload[1])
               << (record[3] == 2 ? 4 : 16);
        break;
      case 0x03:
      case 0x05:
        break;  // a start address means nothing to an EPROM
      default:
        error = where + "onbekend recordtype " + std::to_string(record[3]);
        return false;
    }
  }
  if (!ended) {
    error = "geen eindrecord";
    return false;
  }
  // All data in one of the two windows, so no byte is silently dropped.
  bool high = true, low = true;
  for (const Placed& p : data) {
    high = high && p.address >= 0x8000 && p.address <= 0xFFFF;
    low = low && p.address < 0x8000;
  }
  if (!high && !low) {
    error = "gegevens buiten de adressen 8000h-FFFFh";
    return false;
  }
  // Without data both flags are still true; the origin is then 0 and the image stays all FFh.
  const std::uint32_t origin = high && !data.empty() ? 0x8000 : 0;
  image.fill(0xFF);
  std::vector<bool> given(EpromSize, false);
  for (const Placed& p : data) {
    const std::uint32_t offset = p.address - origin;
    // FFh can be a real byte as well as the fill, so given tells them apart. A repeat with the
    // same value passes.
    if (given[offset] && image[offset] != p.value) {
      char message[64];
      std::snprintf(message, sizeof message, "adres %04Xh tweemaal met een andere waarde",
                    static_cast<unsigned>(p.address));
      error = message;
      return false;
    }
    given[offset] = true;
    image[offset] = p.value;
  }
  return true;
}

}  // namespace

bool ReadImageBytes(std::string_view bytes, ImageFormat format, EpromBytes& image,
                    std::string& error) {
  if (format == ImageFormat::Guess) {
    // Tested before the size, so a 32768-byte binary that begins with 3Ah is taken as HEX unless
    // the caller names the format.
    if (!bytes.empty() && bytes[0] == ':') {
      format = ImageFormat::Hex;
    } else if (bytes.size() == EpromSize) {
      format = ImageFormat::Binary;
    } else {
      error = "geen Intel HEX en geen binair beeld van 32768 bytes (" +
              std::to_string(bytes.size()) + " bytes)";
      return false;
    }
  }
  if (format == ImageFormat::Hex) return ReadHex(bytes, image, error);
  if (bytes.size() != EpromSize) {
    error = "binair beeld van " + std::to_string(bytes.size()) + " bytes, geen 32768";
    return false;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) image[i] = static_cast<std::uint8_t>(bytes[i]);
  return true;
}
