// Case in ASCII alone: DOS folded the case of names for the letters A-Z
// only, and the headers and names the program reads (CSV columns, paper
// names) are ASCII. A code-page letter such as 0x84 keeps its case, and no
// locale changes any of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/utf8.h"

namespace text {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// text with A-Z as a-z.
inline std::string AsciiLowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Whether two texts are the same, the case of their letters aside.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// Whether name ends in tail (such as ".km3"), the case of its letters aside.
inline bool EndsWithIgnoringCase(std::string_view name, std::string_view tail) {
  return name.size() >= tail.size() &&
         SameIgnoringCase(name.substr(name.size() - tail.size()), tail);
}

// Whether text begins with head, the case of its letters aside.
inline bool StartsWithIgnoringCase(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && SameIgnoringCase(text.substr(0, head.size()), head);
}

// Text with its control characters shown as \n, \t and \xHH, so that a
// message stays one line and a terminal takes no command from it: the C1
// controls (U+0080-U+009F, which some terminals obey) and bytes that are no
// UTF-8 are shown byte by byte, as a name in another code page would
// otherwise come out as a replacement mark.
inline std::string ControlEscaped(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto hex = [](std::string& out, char c) {
    const auto byte = static_cast<unsigned char>(c);
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  };
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    std::size_t length = 1;
    if (byte >= 0x80) {
      const std::optional<char32_t> decoded = DecodeUtf8(text, at, length);
      const bool printable = decoded && *decoded > 0x9F;
      for (std::size_t i = 0; i < length; ++i) {
        if (printable) {
          shown += text[at + i];
        } else {
          hex(shown, text[at + i]);
        }
      }
    } else if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      hex(shown, c);
    }
    at += length;
  }
  return shown;
}

}  // namespace text
