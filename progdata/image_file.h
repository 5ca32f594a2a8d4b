// Reading an EPROM image back from the files programmers load: this
// program's HEX files (end record without checksum), standard Intel HEX, or
// the 32768 bytes of a binary.
#pragma once

#include <string>
#include <string_view>

#include "progdata/eprom_image.h"

enum class ImageFormat {
  Guess,  // HEX when the file begins with ':', a binary when it holds 32768 bytes
  Hex,
  Binary,
};

// Fills image from the file's bytes; false with the reason in Dutch in
// error. HEX data may lie at 8000h-FFFFh, as this program writes it, or at
// 0000h-7FFFh, as a programmer's buffer holds it; bytes no record gives
// are FFh, as on an erased EPROM.
bool ReadImageBytes(std::string_view bytes, ImageFormat format, EpromBytes& image,
                    std::string& error);
