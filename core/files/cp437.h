// Code page 437, the character set of the PC's text mode, against Unicode
// (for a UTF-8 terminal) and against ASCII and the VT100 line-drawing set
// (for any other terminal).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The glyph the PC showed for a byte. 0x01-0x1F and 0x7F are the symbols of
// the character ROM, not control characters; 0x00 shows blank, like 0x20.
char32_t Cp437ToUnicode(std::uint8_t ch);

// The byte of a Unicode character in code page 437; nothing when it has none.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// A character appended to UTF-8 text.
void AppendUtf8(std::string& out, char32_t c);

// The character at text[at] and its length in bytes; nothing (length 1) for
// a byte that does not begin a well-formed sequence (overlong forms and
// surrogates included).
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length);

// How a byte is drawn without Unicode: either a letter of the VT100
// alternate character set (curses' ACS, e.g. 'l' for the top-left corner)
// or a printable ASCII character.
struct NarrowGlyph {
  bool lineDrawing;
  char ch;
};
NarrowGlyph Cp437ToNarrow(std::uint8_t ch);

}  // namespace platform
