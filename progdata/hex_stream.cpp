#include "progdata/hex_stream.h"

#include "platform/program_end.h"
#include "progdata/eprom_image.h"

namespace {

constexpr int kRecordBytes = 16;
constexpr int kBaseAddress = 0x8000;

void AppendByte(std::string& text, int value) {
  text += HexDigit(value >> 4);
  text += HexDigit(value & 0xF);
}

}  // namespace

char HexDigit(int value) {
  if (value < 0 || value > 15) platform::EndProgram(2);
  return "0123456789ABCDEF"[value];
}

std::string DataRecord(int k) {
  const int offset = kRecordBytes * k;
  const int address = kBaseAddress + offset;
  std::string record = ":10";
  record.reserve(43);
  AppendByte(record, address >> 8);
  AppendByte(record, address & 0xFF);
  record += "00";
  int sum = kRecordBytes + (address >> 8) + (address & 0xFF);
  for (int i = 0; i < kRecordBytes; ++i) {
    const int value = EpromImage[offset + i];
    AppendByte(record, value);
    sum += value;
  }
  AppendByte(record, (256 - sum % 256) % 256);
  return record;
}

std::string HexFileContents() {
  std::string text;
  text.reserve(HexRecordCount * 45 + EndRecord.size() + 2);
  for (int k = 0; k < HexRecordCount; ++k) {
    text += DataRecord(k);
    text += "\r\n";
  }
  text += EndRecord;
  text += "\r\n";
  return text;
}
