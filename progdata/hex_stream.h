// The EpromImage as Intel HEX text: 2048 data records of 16 bytes at
// addresses 8000h to FFF0h, then the end record.
#pragma once

#include <string>
#include <string_view>

constexpr int HexRecordCount = 2048;

// '0'-'9', 'A'-'F' for 0 to 15; any other value ends the program with exit
// code 2 and no message.
char HexDigit(int value);

// Data record k (0 to 2047): image offsets 16k to 16k+15 at address
// 8000h + 16k, 43 characters, no line end.
std::string DataRecord(int k);

// Written as it stands: no checksum digits follow it.
constexpr std::string_view EndRecord = ":00000001";

// The text of the HEX file: every record and the end record followed by CR LF.
std::string HexFileContents();
