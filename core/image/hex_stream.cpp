#include "core/image/hex_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int kRecordBytes = 16;
constexpr int kBaseAddress = 0x8000;
constexpr int kRecordsPerDot = 256 / kRecordBytes;
constexpr std::string_view kDigits = "0123456789ABCDEF";

// The two digits of every byte, high digit first: one copy per byte.
constexpr auto kBytePairs = [] {
  std::array<std::array<char, 2>, 256> pairs{};
  for (int v = 0; v < 256; ++v) pairs[v] = {kDigits[v >> 4], kDigits[v & 0xF]};
  return pairs;
}();

// The two digits of value's low byte at out.
void PutByte(char* out, unsigned value) { std::memcpy(out, kBytePairs[value & 0xFF].data(), 2); }

std::string_view EndRecordText(EndRecordForm end) {
  return end == EndRecordForm::Standard ? StandardEndRecord : EndRecord;
}

// Records first to last-1, each followed by the line end, at out.
char* PutRecords(const EpromBytes& image, int first, int last, std::string_view lineEnd,
                 char* out) {
  for (int k = first; k < last; ++k) {
    out = PutDataRecord(image, k, out);
    out = std::copy(lineEnd.begin(), lineEnd.end(), out);
  }
  return out;
}

}  // namespace

char HexDigit(int value) {
  if (value < 0 || value > 15) throw HexDigitError{value};
  return kDigits[value];
}

char* PutDataRecord(const EpromBytes& image, int k, char* __restrict out) {
  // Every field at a fixed place, so that the loop unrolls into stores.
  const unsigned offset = kRecordBytes * static_cast<unsigned>(k);
  const unsigned address = kBaseAddress + offset;
  // The text never overlaps the image: each byte is read once.
  const std::uint8_t* __restrict data = image.data() + offset;
  out[0] = ':';
  PutByte(out + 1, kRecordBytes);
  PutByte(out + 3, address >> 8);
  PutByte(out + 5, address);
  PutByte(out + 7, 0);  // record type: data
  unsigned sum = kRecordBytes + (address >> 8) + (address & 0xFF);
  for (int i = 0; i < kRecordBytes; ++i) {
    PutByte(out + 9 + 2 * i, data[i]);
    sum += data[i];
  }
  // The two's complement of the sum's low byte: 0 stays 0.
  PutByte(out + 41, 0x100 - (sum & 0xFF));
  return out + DataRecordLength;
}

std::string DataRecord(const EpromBytes& image, int k) {
  char record[DataRecordLength];
  PutDataRecord(image, k, record);
  return std::string(record, sizeof record);
}

bool StreamHexRecords(const EpromBytes& image, std::string_view lineEnd, EndRecordForm end,
                      const std::function<bool(std::string_view record, bool dot)>& take) {
  // One buffer for every record: the line end stays in place behind it.
  std::string record(DataRecordLength, ' ');
  record += lineEnd;
  for (int k = 0; k < HexRecordCount; ++k) {
    PutDataRecord(image, k, record.data());
    if (!take(record, k % kRecordsPerDot == 0)) return false;
  }
  record = EndRecordText(end);
  record += lineEnd;
  return take(record, false);
}

std::string HexFileContents(const EpromBytes& image, EndRecordForm end) {
  // 92 KB of text, made in blocks of 64 records that stay in the cache and
  // appended to a string reserved once: nothing is cleared first.
  constexpr std::string_view kLineEnd = "\r\n";
  constexpr int kBlockRecords = 64;
  const std::string_view last = EndRecordText(end);
  std::string text;
  text.reserve(HexRecordCount * (DataRecordLength + kLineEnd.size()) + last.size() +
               kLineEnd.size());
  char block[kBlockRecords * (DataRecordLength + kLineEnd.size())];
  for (int k = 0; k < HexRecordCount; k += kBlockRecords) {
    const char* stop = PutRecords(image, k, k + kBlockRecords, kLineEnd, block);
    text.append(block, static_cast<std::size_t>(stop - block));
  }
  text += last;
  text += kLineEnd;
  return text;
}
