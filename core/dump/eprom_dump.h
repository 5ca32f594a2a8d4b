// An EPROM dump back into the 32 KB image: this program's own KM3712.hex,
// any Intel HEX or Motorola S-record file, a raw 32768-byte binary, or
// another load file format that --format names; and the image out into
// those formats the SRecord library writes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/eprom_image.h"

struct EpromDump {
  EpromBytes image{};       // offset 0 first
  std::uint32_t base = 0;   // 0000h or 8000h: where the file put offset 0
  int absent = 0;           // bytes of the image the file did not hold; read as FFh
  std::string_view format;  // what it was read as, for the report
  std::string warning;      // what the reader took though the file is not whole, or ""
};

struct DumpError {
  int line = 0;  // 0 when the fault is not in one line
  std::string reason;
};

struct DumpRead {
  std::optional<EpromDump> dump;
  DumpError error;  // when dump is empty
};

// "" finds the format from the content where that leaves no doubt: text
// that starts with ":" is Intel HEX, with "S" and a digit Motorola
// S-record; other bytes of exactly 32768 are a binary image. Else one of
// DumpFormatNames. What DOS-era tools leave around a text (a UTF-8
// byte-order mark before it, end-of-file marks and NUL padding after it)
// is not read. A file without its end record is whole all the same where
// its records give every byte of the image: then it is read, with a
// warning.
DumpRead ReadEpromDump(std::span<const std::uint8_t> bytes, std::string_view format = "");

bool IsDumpFormat(std::string_view name);

// A name that --format takes.
struct DumpFormatName {
  std::string_view name;
  std::string_view what;    // for the program's own names: what they read
  std::string_view sameAs;  // for a library name: the program's own name for it
  bool shown = true;        // false for an old spelling, taken but not listed
};

// Every name --format takes: the program's own (hex, srec, bin) first, then
// the library's in the order of its table.
const std::vector<DumpFormatName>& DumpFormatNames();

// The names of the library's formats that the image can be written in, in
// the order of DumpFormatNames.
const std::vector<std::string_view>& WritableDumpFormats();

struct DumpWrite {
  std::optional<std::string> text;
  std::string reason;  // when text is empty
};

// The image in a format of WritableDumpFormats, its first byte at base.
// What is written is read back first: a file that would not give the image
// again (an address the format cannot hold) is said, not handed out.
DumpWrite WriteEpromDump(const EpromBytes& image, std::uint32_t base, std::string_view format);
