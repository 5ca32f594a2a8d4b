// The load-file formats of the SRecord library, one row each: the name
// --format takes, how the library reads and writes it, how a report names
// it, and how a whole file of it ends. Everything else about a format (the
// names the help lists, what hex can write) comes from these rows.
#pragma once

#include <srecord/input/file.h>
#include <srecord/output.h>

#include <span>
#include <string>
#include <string_view>

// True when the text of a file ends with the format's end record: the
// library reads a file cut short at a line's end without a word.
using EndRule = bool (*)(std::string_view lastLine, std::string_view text);

struct LoadFormat {
  std::string_view name;     // the library's name
  std::string_view ownName;  // the program's short name for it (hex, srec), or ""
  std::string_view title;    // in the report; the name where empty
  srecord::input_file::pointer (*reader)(const std::string& fileName);
  srecord::output::pointer (*writer)(const std::string& fileName);  // null: not written
  EndRule ends;             // null: the reader itself knows a file cut short
  bool startAddressCloses;  // the writer writes its end record only after a start address

  std::string_view Title() const { return title.empty() ? name : title; }
};

// In the order the help lists them.
std::span<const LoadFormat> LoadFormats();

// By the library's name or the program's short name; null for neither.
const LoadFormat* FindLoadFormat(std::string_view name);
