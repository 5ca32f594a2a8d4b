// Intel HEX read by the program itself: the HEX files of F5 (end record
// ":00000001" without checksum digits) and standard ones, in one pass over
// the bytes, so that reading a dump costs no more than looking at it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/dump/load_file_reader.h"

// Data records go to sink in file order; segment (02) and linear (04)
// address records move the base, start address records (03, 05) are read
// and left. Reading stops at the end record; what follows it is not read.
// A line that is not a record, a bad digit, count or checksum, a record
// type that does not exist, or a file without its end record is refused
// with its line and the reason.
std::optional<LoadFileError> ReadIntelHex(std::span<const std::uint8_t> bytes,
                                          const LoadRecordSink& sink);
