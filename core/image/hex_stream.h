// An EPROM image as Intel HEX text: 2048 data records of 16 bytes at
// addresses 8000h to FFF0h, then the end record. The layout of a record is
// written here once; F5's file, its serial stream and the tool all take it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/image/eprom_image.h"

constexpr int HexRecordCount = 2048;
constexpr int DataRecordLength = 43;

// A digit asked for a value other than 0 to 15; the program then ends with
// exit code 2 and no message.
struct HexDigitError {
  int value;
};

// '0'-'9', 'A'-'F' for 0 to 15; HexDigitError for any other value.
char HexDigit(int value);

// Writes data record k (0 to 2047) at out: image offsets 16k to 16k+15 at
// address 8000h + 16k, 43 characters, no line end. Returns the end.
char* PutDataRecord(const EpromBytes& image, int k, char* out);

// As the program has always written it: no checksum digits follow it.
constexpr std::string_view EndRecord = ":00000001";
// With its checksum, for tools that insist on it.
constexpr std::string_view StandardEndRecord = ":00000001FF";

enum class EndRecordForm { Short, Standard };

// Hands each data record and then the end record, each followed by
// lineEnd, to take, in order. dot is set after each record whose offset is
// a multiple of 256, where F5 shows its progress: 128 in all, the first
// after record 0. A false from take ends the stream there; the result says
// whether it ran to its end.
bool StreamHexRecords(const EpromBytes& image, std::string_view lineEnd, EndRecordForm end,
                      const std::function<bool(std::string_view record, bool dot)>& take);

// The text of a HEX file: every record and the end record followed by CR LF.
std::string HexFileContents(const EpromBytes& image, EndRecordForm end = EndRecordForm::Short);
