// Motorola S-records written by the program itself for an image in the
// 16-bit address range, record for record as the SRecord library's writer
// makes them, so that the file is the one srec_cat writes. The library's
// writer, run in a child process and read back, costs several times the
// rest of the command.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// True where the image from base fits below 10000h, the reach of S1
// records, and base is a multiple of 32: the library's writer starts a new
// record at the boundaries of its blocks of memory, and records from such a
// base never cross one.
bool OwnMotorolaTakes(std::size_t size, std::uint32_t base);

// The header record, S1 records of 32 bytes from base (the last one
// shorter), and the S5 count of the data records; no start address.
std::string MotorolaRecords16(std::span<const std::uint8_t> image, std::uint32_t base);
