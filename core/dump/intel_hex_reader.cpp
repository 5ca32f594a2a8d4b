/*
 * Turns the text of a HEX file into sink calls, line by line. LineSeparator settles once what ends
 * a line; ReadIntelHex then trims each line, decodes it into one reused buffer and checks digits,
 * length and checksum before it acts on the record type. Data goes out as it is read, so the sink
 * may already hold bytes when an error comes back.
 */
#include "core/dump/intel_hex_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// 0-15 for a hexadecimal digit of either case, 16 for anything else.
constexpr std::array<std::uint8_t, 256> kDigit = [] {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = 16;
  for (int c = 0; c < 10; ++c) table['0' + c] = static_cast<std::uint8_t>(c);
  for (int c = 0; c < 6; ++c) {
    table['A' + c] = static_cast<std::uint8_t>(10 + c);
    table['a' + c] = static_cast<std::uint8_t>(10 + c);
  }
  return table;
}();

// Of CR and LF, the one that does not end lines is a blank.
bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Lines end in LF or CR LF; in CR alone where the first line ends so, as
// the serial line and some DOS tools end them (with an LF after the last
// line, perhaps).
int LineSeparator(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return '\n';
  const auto* const lf =
      static_cast<const std::uint8_t*>(std::memchr(bytes.data(), '\n', bytes.size()));
  // The search for CR stops at the first LF, so the first line decides. A CR right before that LF
  // gives LF as separator; a file with CR and no LF gives CR.
  const std::size_t before = lf ? static_cast<std::size_t>(lf - bytes.data()) : bytes.size();
  const auto* const cr = static_cast<const std::uint8_t*>(std::memchr(bytes.data(), '\r', before));
  return cr && cr + 1 != lf ? '\r' : '\n';
}

LoadFileError Fault(int line, const char* reason) { return {line, reason}; }

}  // namespace

std::optional<LoadFileError> ReadIntelHex(std::span<const std::uint8_t> bytes,
                                          const LoadRecordSink& sink) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  std::uint32_t base = 0;
  bool data = false;
  int line = 0;
  std::array<std::uint8_t, 255 + 5> record;
  const int separator = LineSeparator(bytes);
  while (p < end) {
    ++line;
    const void* const newline = std::memchr(p, separator, static_cast<std::size_t>(end - p));
    const std::uint8_t* const lineEnd = newline ? static_cast<const std::uint8_t*>(newline) : end;
    const std::uint8_t* q = p;
    p = lineEnd < end ? lineEnd + 1 : end;
    while (q < lineEnd && IsBlank(*q)) ++q;
    if (q == lineEnd) continue;  // a blank line holds nothing
    if (*q != ':') return Fault(line, "geen record: de regel begint niet met ':'");
    ++q;
    const std::uint8_t* last = lineEnd;
    while (last > q && IsBlank(last[-1])) --last;
    const std::size_t digits = static_cast<std::size_t>(last - q);
    // F5's own end record has no checksum digits.
    if (digits == 8 && std::memcmp(q, "00000001", 8) == 0) {
      if (!data) return Fault(line, "bevat geen gegevens");
      return std::nullopt;
    }
    // Count, two address bytes, type and checksum take ten digits; with fewer, record[0] to
    // record[3] would not all be filled.
    if (digits < 10) return Fault(line, "hexadecimaal cijfer verwacht");
    if (digits > 2 * record.size()) return Fault(line, "regel te lang voor een record");
    std::size_t length = 0;
    std::uint8_t sum = 0;
    unsigned bad = 0;
    for (std::size_t i = 0; i + 1 < digits; i += 2) {
      const std::uint8_t high = kDigit[q[i]], low = kDigit[q[i + 1]];
      // A valid digit is at most 15, so bit 16 shows up in bad only if some digit was wrong, and
      // one test after the loop covers all pairs.
      bad |= high | low;
      const auto byte = static_cast<std::uint8_t>(high << 4 | (low & 15));
      record[length++] = byte;
      sum = static_cast<std::uint8_t>(sum + byte);
    }
    if (bad & 16) return Fault(line, "hexadecimaal cijfer verwacht");
    if (digits % 2 != 0) {
      if (kDigit[q[digits - 1]] & 16) return Fault(line, "hexadecimaal cijfer verwacht");
      return Fault(line, "oneven aantal cijfers");
    }
    const std::size_t count = record[0];
    if (length < count + 5) return Fault(line, "hexadecimaal cijfer verwacht");
    if (length > count + 5) return Fault(line, "regeleinde verwacht na het controlegetal");
    // The checksum byte is in the sum, so a good record comes to 0 modulo 256: 00 00 00 01 FF adds
    // up to 256, kept as 0.
    if (sum != 0) return Fault(line, "controlegetal klopt niet");
    const std::uint32_t address = static_cast<std::uint32_t>(record[1]) << 8 | record[2];
    const std::uint8_t* payload = record.data() + 4;
    switch (record[3]) {
      case 0x00:
        if (count == 0) break;
        data = true;
        // A sink that returns false gives the same empty result as success; the caller must
        // remember that it stopped.
        if (!sink(base + address, payload, count)) return std::nullopt;
        break;
      case 0x01:
        if (!data) return Fault(line, "bevat geen gegevens");
        return std::nullopt;
      case 0x02:
      case 0x04:
        if (count != 2) return Fault(line, "adresrecord zonder twee adresbytes");
        // Payload 10 00 in a 02 record and 00 01 in a 04 record both give base 10000h, which holds
        // until the next address record.
        base = (static_cast<std::uint32_t>(payload[0]) << 8 | payload[1])
               << (record[3] == 2 ? 4 : 16);
        break;
      case 0x03:
      case 0x05:
        break;
      default:
        return Fault(line, "onbekend recordtype");
    }
  }
  if (!data) return Fault(0, "bevat geen gegevens");
  // Every data record has reached the sink by now; the true sets endMissing, which tells this case
  // from a broken record.
  return LoadFileError{line + 1, "geen eindrecord: het bestand is niet compleet", true};
}
