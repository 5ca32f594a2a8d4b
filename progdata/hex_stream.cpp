/*
 * Turns an EPROM image into Intel HEX text. HexFileContents joins the data records in address
 * order and closes with the chosen end record; DataRecord writes its address, data and checksum
 * through AppendByte and HexDigit.
 */
#include "progdata/hex_stream.h"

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
  // For k = 2048 this would be 10000h, and HexDigit would throw on its high part.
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
  // Brings the sum of the record's bytes to 0 modulo 256; the outer % turns 256 into 0. Record 0
  // of an erased image sums to 4224, remainder 128, so it ends in 80h.
  AppendByte(record, (256 - sum % 256) % 256);
  return record;
}

std::string HexFileContents(const EpromBytes& image, EndRecordForm end) {
  std::string text;
  text.reserve(HexRecordCount * 45 + StandardEndRecord.size() + 2);
  for (int k = 0; k < HexRecordCount; ++k) {
    text += DataRecord(image, k);
    text += "\r\n";
  }
  text += end == EndRecordForm::Standard ? StandardEndRecord : EndRecord;
  text += "\r\n";
  return text;
}
