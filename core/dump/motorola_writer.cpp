/*
 * Builds a whole S-record file in one string: a header, data records with two-byte addresses and a
 * closing count. MotorolaRecords16 cuts up the image and PutRecord appends one record per call, so
 * the order of the calls is the order in the file. Callers have to ask OwnMotorolaTakes first,
 * since the address range is not checked again while writing.
 */
#include "core/dump/motorola_writer.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The header srec_cat writes when its input has none.
constexpr std::string_view kHeader = "http://srecord.sourceforge.net/";
constexpr std::size_t kPerRecord = 32;

// One record: type, count, the address bytes and data, checksum, LF.
void PutRecord(std::string& out, char type, std::uint32_t address, int addressBytes,
               const std::uint8_t* data, std::size_t length) {
  // The count covers address, data and checksum: 2 + 32 + 1 = 35 for a full record, written as 23.
  const std::size_t count = static_cast<std::size_t>(addressBytes) + length + 1;
  unsigned sum = static_cast<unsigned>(count);
  const std::size_t at = out.size();
  // S, type and two count digits, two digits per counted byte, and LF: 4 + 70 + 1 = 75 characters
  // for a full record.
  out.resize(at + 4 + 2 * count + 1);
  char* p = out.data() + at;
  *p++ = 'S';
  *p++ = type;
  const auto put = [&p](unsigned byte) {
    *p++ = kDigits[byte >> 4];
    *p++ = kDigits[byte & 15];
  };
  put(static_cast<unsigned>(count));
  for (int shift = 8 * (addressBytes - 1); shift >= 0; shift -= 8) {
    const unsigned byte = (address >> shift) & 0xFF;
    put(byte);
    sum += byte;
  }
  for (std::size_t i = 0; i < length; ++i) {
    put(data[i]);
    sum += data[i];
  }
  // The ones' complement of the sum's low byte, the sum running over count, address and data.
  put(~sum & 0xFF);
  *p = '\n';
}

}  // namespace

bool OwnMotorolaTakes(std::size_t size, std::uint32_t base) {
  // Added in 64 bits, so that a base near the top of 32 bits cannot wrap round to a small end
  // address.
  return base % kPerRecord == 0 && std::uint64_t{base} + size <= 0x10000;
}

std::string MotorolaRecords16(std::span<const std::uint8_t> image, std::uint32_t base) {
  std::string out;
  out.reserve(image.size() / kPerRecord * (4 + 2 * (3 + kPerRecord) + 1) + 160);
  PutRecord(out, '0', 0, 2, reinterpret_cast<const std::uint8_t*>(kHeader.data()), kHeader.size());
  std::size_t records = 0;
  for (std::size_t at = 0; at < image.size(); at += kPerRecord, ++records) {
    const std::size_t length = std::min(kPerRecord, image.size() - at);
    PutRecord(out, '1', base + static_cast<std::uint32_t>(at), 2, image.data() + at, length);
  }
  // The count travels in the address field. It fits, as 10000h bytes make at most 2048 records.
  PutRecord(out, '5', static_cast<std::uint32_t>(records), 2, nullptr, 0);
  return out;
}
