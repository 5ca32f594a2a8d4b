// What the SRecord library says, in English and already formatted ("FILE:
// LINE: reason"; it hands no message over by any other identity), read
// here and nowhere else: its reasons in the program's own words, and the
// few messages the reader acts on.
#pragma once

#include <string_view>

#include "core/dump/load_file_reader.h"

LoadFileError LibraryError(std::string_view message);

// A warning rather than an error.
bool IsLibraryWarning(std::string_view message);
// A line that belongs to no record: the reader skips it, the program stops.
bool SaysNotARecord(std::string_view message);
// The file stops where its end record was due.
bool SaysNoEndRecord(std::string_view message);
