// The checks a device programmer shows for a loaded image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/image/eprom_image.h"

// The 16-bit sum of all bytes.
std::uint16_t ImageSum16(const EpromBytes& image);

// CRC-32 as zip and Ethernet compute it (reflected, polynomial EDB88320h).
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);

// "1A2B" and "89ABCDEF": capitals, fixed width.
std::string Hex16(std::uint16_t value);
std::string Hex32(std::uint32_t value);
