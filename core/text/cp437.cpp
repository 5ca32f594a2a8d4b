/*
 * Maps code page 437 bytes to Unicode and back, and to what a terminal without Unicode can draw.
 * Cp437ToUnicode reads the glyph tables by index, and UnicodeToCp437 builds its search list from
 * Cp437ToUnicode plus the aliases, so a changed glyph changes both directions. Cp437ToNarrow has
 * its own tables, while the two letter functions work on byte ranges and pairs that must be kept
 * in step with the glyphs by hand.
 */
#include "core/text/cp437.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "core/text/utf8.h"

namespace text {

namespace {

// 0x00-0x1F: the symbols of the character ROM (0x00 blank).
constexpr std::array<char32_t, 32> kLow = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// 0x80-0xFF.
constexpr std::array<char32_t, 128> kHigh = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Characters that keyboards and fonts commonly give for a code page 437
// glyph under another code point.
struct Alias {
  char32_t unicode;
  std::uint8_t byte;
};
// Used only from Unicode to byte; the way back gives the glyph of the main table, so Greek beta
// goes to 0xE1 and returns as sharp s.
constexpr std::array<Alias, 6> kAliases = {{
    {U'\u03B2', 0xE1},  // beta for sharp s
    {U'\u03BC', 0xE6},  // Greek mu for micro
    {U'\u2126', 0xEA},  // ohm sign
    {U'\u2205', 0xED},  // empty set for phi
    {U'\u2208', 0xEE},  // element of for epsilon
    {U'\u220A', 0xEE},
}};

// Without Unicode: a non-blank entry in kLowAcs/kHighAcs is a VT100
// line-drawing letter; otherwise the ASCII look-alike stands in.
constexpr std::string_view kLowAscii = " oo*****#o#*****><|!PS-|^v><L-^v";
constexpr std::string_view kLowAcs = "    `  ~        +,      -.+,m -.";
constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--22!<>"
    "################"
    "################"
    "################"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
constexpr std::string_view kHighAcs =
    "                "
    "            }   "
    "                "
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl00000"
    "   {            "
    " gzy    f~      ";
// The lookups index these strings by byte without a bounds check, so a dropped or added character
// would shift the glyphs after it or let a read pass the end.
static_assert(kLowAscii.size() == 32 && kLowAcs.size() == 32);
static_assert(kHighAscii.size() == 128 && kHighAcs.size() == 128);

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t ch) {
  if (ch < 0x20) return kLow[ch];
  if (ch == 0x7F) return U'\u2302';
  // 0x20 to 0x7E have the same values in ASCII and Unicode.
  if (ch < 0x80) return ch;
  return kHigh[ch - 0x80];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t ch) {
  // Every name of a directory goes through here, character by character:
  // the table is turned round once and searched by halves.
  struct Entry {
    char32_t unicode;
    std::uint8_t byte;
  };
  // Built on the first call and kept for later ones; C++ lets a single thread run the
  // initialization while others wait for it.
  static const std::vector<Entry> reverse = [] {
    std::vector<Entry> entries;
    const auto add = [&](char32_t unicode, std::uint8_t byte) {
      for (const Entry& e : entries)
        if (e.unicode == unicode) return;  // the first byte that has it wins
      entries.push_back({unicode, byte});
    };
    // Goes in first because add keeps the earliest byte, and 0x00 also maps to U+0020.
    add(U' ', 0x20);  // not the blank of 0x00
    // Bytes below 0x20 enter under their symbols, 0x0A as U+25D9 for example, so U+000A gets no
    // entry and a line feed gives nothing.
    for (int b = 0; b < 256; ++b)
      add(Cp437ToUnicode(static_cast<std::uint8_t>(b)), static_cast<std::uint8_t>(b));
    // Added last, so an alias cannot displace a character that has a byte of its own.
    for (const Alias& a : kAliases) add(a.unicode, a.byte);
    // The binary search below relies on this order by code point.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.unicode < b.unicode; });
    return entries;
  }();
  const auto found = std::lower_bound(reverse.begin(), reverse.end(), ch,
                                      [](const Entry& e, char32_t c) { return e.unicode < c; });
  // lower_bound gives the first entry not less than ch, which may be a different character, so
  // equality is tested separately.
  if (found == reverse.end() || found->unicode != ch) return std::nullopt;
  return found->byte;
}

std::string Cp437TextToUtf8(std::string_view cp437) {
  std::string out;
  for (char ch : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(ch)));
  return out;
}

NarrowGlyph Cp437ToNarrow(std::uint8_t ch) {
  char acs = ' ';
  char ascii = static_cast<char>(ch);
  if (ch < 0x20) {
    acs = kLowAcs[ch];
    ascii = kLowAscii[ch];
  } else if (ch == 0x7F) {
    ascii = '^';
  } else if (ch >= 0x80) {
    acs = kHighAcs[ch - 0x80];
    ascii = kHighAscii[ch - 0x80];
  }
  // A line-drawing letter wins over the ASCII look-alike: 0xDA gives 'l', while 0x80 has a blank
  // in kHighAcs and gives 'C'.
  if (acs != ' ') return {true, acs};
  return {false, ascii};
}

bool Cp437AccentedLetter(std::uint8_t ch) {
  return (ch >= 0x80 && ch <= 0x9A) || (ch >= 0xA0 && ch <= 0xA5) || ch == 0xE1;
}

std::uint8_t Cp437Upper(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 'a' + 'A');
  // Small letters whose capital is absent from the code page have no pair: 0x84 becomes 0x8E, but
  // 0x85 stays 0x85.
  static const std::uint8_t kPairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                           {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  for (const auto& pair : kPairs)
    if (ch == pair[0]) return pair[1];
  return ch;
}

}  // namespace text
