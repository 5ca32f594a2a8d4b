// Case in ASCII alone: DOS folded the case of names for the letters A-Z
// only, and the headers and names the program reads (CSV columns, paper
// names) are ASCII. A code-page letter such as 0x84 keeps its case, and no
// locale changes any of it.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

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
// message stays one line and a terminal takes no command from it.
inline std::string ControlEscaped(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 15];
    }
  }
  return shown;
}

}  // namespace text
