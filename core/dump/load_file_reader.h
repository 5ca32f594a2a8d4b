// EPROM load files (Intel HEX, Motorola S-record and the other formats of
// the SRecord library) read from bytes in memory, record by record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Why the bytes are not a load file of that format; line 0 when the reader
// named no line.
struct LoadFileError {
  int line = 0;
  std::string reason;
  bool endMissing = false;  // the records stop where the end record was due
};

// Called with each data record as it is read; false stops the reading.
using LoadRecordSink =
    std::function<bool(std::uint32_t address, const std::uint8_t* data, std::size_t length)>;

// Reads all data records of the bytes in the named format (a name of
// LoadFormats). The library reads
// files only, so the bytes go to an anonymous in-memory file first; its
// fatal errors come back here as the result, never as an exit.
std::optional<LoadFileError> ReadLoadFile(std::span<const std::uint8_t> bytes,
                                          std::string_view format, const LoadRecordSink& sink);
