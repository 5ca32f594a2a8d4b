// Code page 437, the character set of the PC's text mode, against Unicode
// (for a UTF-8 terminal) and against ASCII and the VT100 line-drawing set
// (for any other terminal).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The glyph the PC showed for a byte. 0x01-0x1F and 0x7F are the symbols of
// the character ROM, not control characters; 0x00 shows blank, like 0x20.
char32_t Cp437ToUnicode(std::uint8_t ch);

// The byte of a Unicode character in code page 437; nothing when it has none.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// The accented letters of code page 437 (0x80-0x9A, 0xA0-0xA5 and sharp s),
// which the PC typed with its national keyboards; not its currency signs.
bool Cp437AccentedLetter(std::uint8_t ch);
// A letter's capital in code page 437: A-Z for a-z, and the accented small
// letters that have a capital in the code page; any other byte as it is.
std::uint8_t Cp437Upper(std::uint8_t ch);

// Code page 437 text (a typed name) in UTF-8.
std::string Cp437TextToUtf8(std::string_view cp437);

// How a byte is drawn without Unicode: either a letter of the VT100
// alternate character set (curses' ACS, e.g. 'l' for the top-left corner)
// or a printable ASCII character.
struct NarrowGlyph {
  bool lineDrawing;
  char ch;
};
NarrowGlyph Cp437ToNarrow(std::uint8_t ch);

}  // namespace text
