// An EPROM image written as a load file of another format through the
// SRecord library, record for record as its own converter writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The names of the formats the library writes, in the order of the format
// table.
const std::vector<std::string_view>& WritableLoadFormats();

// The image with its first byte at base, as whole records and the format's
// end record. Formats that close only with a start address get 0000h, as
// the image has none. None for a name the library does not write, an
// address the format cannot hold, or a system out of memory or processes.
std::optional<std::string> WriteLoadFile(std::span<const std::uint8_t> image, std::uint32_t base,
                                         std::string_view format);
