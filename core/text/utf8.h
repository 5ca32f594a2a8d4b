// UTF-8, the encoding of names on disk, of the terminal and of the command
// line: one encoder and one strict decoder for the whole program.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// A character appended to UTF-8 text.
void AppendUtf8(std::string& out, char32_t c);

// The character at text[at] and its length in bytes; nothing (length 1) for
// a byte that does not begin a well-formed sequence (overlong forms and
// surrogates included).
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length);

}  // namespace text
