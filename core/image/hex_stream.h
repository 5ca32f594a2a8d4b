// An EPROM image as Intel HEX text: 2048 data records of 16 bytes at
// addresses 8000h to FFF0h, then the end record.
#pragma once

#include <string>
#include <string_view>

#include "core/image/eprom_image.h"

constexpr int HexRecordCount = 2048;

// A digit asked for a value other than 0 to 15; the program then ends with
// exit code 2 and no message.
struct HexDigitError {
  int value;
};

// '0'-'9', 'A'-'F' for 0 to 15; HexDigitError for any other value.
char HexDigit(int value);

// Data record k (0 to 2047): image offsets 16k to 16k+15 at address
// 8000h + 16k, 43 characters, no line end.
std::string DataRecord(const EpromBytes& image, int k);

// As the program has always written it: no checksum digits follow it.
constexpr std::string_view EndRecord = ":00000001";
// With its checksum, for tools that insist on it.
constexpr std::string_view StandardEndRecord = ":00000001FF";

enum class EndRecordForm { Short, Standard };

// The text of a HEX file: every record and the end record followed by CR LF.
std::string HexFileContents(const EpromBytes& image, EndRecordForm end = EndRecordForm::Short);
