#include "core/image/hex_stream.h"

namespace {

constexpr int kRecordBytes = 16;
constexpr int kBaseAddress = 0x8000;

void AppendByte(std::string& text, int value) {
  text += HexDigit(value >> 4);
  text += HexDigit(value & 0xF);
}

}  // namespace

char HexDigit(int value) {
  if (value < 0 || value > 15) throw HexDigitError{value};
  return "0123456789ABCDEF"[value];
}

std::string DataRecord(const EpromBytes& image, int k) {
  const int offset = kRecordBytes * k;
  const int address = kBaseAddress + offset;
  std::string record = ":10";
  record.reserve(43);
  AppendByte(record, address >> 8);
  AppendByte(record, address & 0xFF);
  record += "00";
  int sum = kRecordBytes + (address >> 8) + (address & 0xFF);
  for (int i = 0; i < kRecordBytes; ++i) {
    const int value = image[offset + i];
    AppendByte(record, value);
    sum += value;
  }
  AppendByte(record, (256 - sum % 256) % 256);
  return record;
}

std::string HexFileContents(const EpromBytes& image, EndRecordForm end) {
  // Filled in place: a file is 92 KB of digits, and a command-line run
  // should not spend its time on string appends. The bytes are those of
  // DataRecord, record by record.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr std::size_t kLine = 45;  // 43 characters and CR LF
  const std::string_view last = end == EndRecordForm::Standard ? StandardEndRecord : EndRecord;
  std::string text(HexRecordCount * kLine + last.size() + 2, '\0');
  char* out = text.data();
  auto put = [&out](int value) {
    *out++ = kDigits[(value >> 4) & 0xF];
    *out++ = kDigits[value & 0xF];
  };
  for (int k = 0; k < HexRecordCount; ++k) {
    const int offset = kRecordBytes * k;
    const int address = kBaseAddress + offset;
    *out++ = ':';
    put(kRecordBytes);
    put(address >> 8);
    put(address & 0xFF);
    put(0);
    int sum = kRecordBytes + (address >> 8) + (address & 0xFF);
    for (int i = 0; i < kRecordBytes; ++i) {
      put(image[offset + i]);
      sum += image[offset + i];
    }
    put((256 - sum % 256) % 256);
    *out++ = '\r';
    *out++ = '\n';
  }
  for (const char c : last) *out++ = c;
  *out++ = '\r';
  *out++ = '\n';
  return text;
}
