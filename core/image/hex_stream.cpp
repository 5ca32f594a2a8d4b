#include "core/image/hex_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The 16 data bytes as 32 digits at out; gives their sum.
#if defined(__SSE2__)
// All 16 at once: the high and low halves of each byte side by side, each
// half made a digit ('0' + n, and 7 more from 10 on, where 'A' starts).
unsigned PutData(char* out, const std::uint8_t* data) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
  const __m128i low4 = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low4);
  const __m128i low = _mm_and_si128(bytes, low4);
  const auto digits = [](__m128i halves) {
    const __m128i letters = _mm_cmpgt_epi8(halves, _mm_set1_epi8(9));
    return _mm_add_epi8(_mm_add_epi8(halves, _mm_set1_epi8('0')),
                        _mm_and_si128(letters, _mm_set1_epi8('A' - '0' - 10)));
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), digits(_mm_unpacklo_epi8(high, low)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), digits(_mm_unpackhi_epi8(high, low)));
  const __m128i sums = _mm_sad_epu8(bytes, _mm_setzero_si128());
  return static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
}
#else
unsigned PutData(char* out, const std::uint8_t* data) {
  unsigned sum = 0;
  for (int i = 0; i < kRecordBytes; ++i) {
    PutByte(out + 2 * i, data[i]);
    sum += data[i];
  }
  return sum;
}
#endif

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
  const unsigned offset = kRecordBytes * static_cast<unsigned>(k);
  const unsigned address = kBaseAddress + offset;
  out[0] = ':';
  PutByte(out + 1, kRecordBytes);
  PutByte(out + 3, address >> 8);
  PutByte(out + 5, address);
  PutByte(out + 7, 0);  // record type: data
  const unsigned sum =
      kRecordBytes + (address >> 8) + (address & 0xFF) + PutData(out + 9, image.data() + offset);
  // The two's complement of the sum's low byte: 0 stays 0.
  PutByte(out + 41, 0x100 - (sum & 0xFF));
  return out + DataRecordLength;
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
