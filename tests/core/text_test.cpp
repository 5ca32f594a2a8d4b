#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/ascii.h"
#include "core/text/cp437.h"
#include "core/text/utf8.h"

namespace {

// Only A-Z change case: a code-page letter such as 0x84 (a umlaut) or 0x8E
// (its capital) keeps its own.
TEST(Ascii, CaseOfAsciiLettersAlone) {
  const struct {
    char lower;
    char upper;
  } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'m', 'M'}, {'0', '0'},       {'.', '.'},      {'@', '@'},
               {'[', '['}, {'`', '`'}, {'{', '{'}, {'\x84', '\x84'}, {'\x8E', '\x8E'}};
  // A row is read both ways, so a character without case stands twice in it. '@', '[', '`' and '{'
  // are the direct neighbours of A-Z and a-z, where a range check off by one shows.
  for (const auto& c : cases) {
    EXPECT_EQ(text::AsciiUpper(c.lower), c.upper) << c.lower;
    EXPECT_EQ(text::AsciiLower(c.upper), c.lower) << c.upper;
  }
  EXPECT_TRUE(text::EndsWithIgnoringCase("lijst.KM3", ".km3"));
  EXPECT_TRUE(text::EndsWithIgnoringCase(".Km3", ".km3"));
  // The text is shorter than the ending, so the lengths must be compared before any character is.
  EXPECT_FALSE(text::EndsWithIgnoringCase("km3", ".km3"));
  EXPECT_FALSE(text::EndsWithIgnoringCase("lijst.km3.bak", ".km3"));
  EXPECT_FALSE(text::EndsWithIgnoringCase("lijst\x8E.km3", "lijst\x84.km3"));
  EXPECT_TRUE(text::StartsWithIgnoringCase("q\r\n", "Q"));
  EXPECT_FALSE(text::StartsWithIgnoringCase("", "Q"));
  EXPECT_TRUE(text::SameIgnoringCase("Kanaal", "kANAAL"));
  EXPECT_FALSE(text::SameIgnoringCase("kanaal", "kanaal "));
  EXPECT_EQ(text::AsciiLowered("ISO_A4_210x297MM \x8E"), "iso_a4_210x297mm \x8E");
}

// The character chart of code page 437, written out as glyphs: 01h-1Fh,
// 20h-7Eh are ASCII, then 80h-FFh.
constexpr std::u32string_view kChartLow = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
// Indexed by byte - 0x80, 32 glyphs to a row: 0xE1 is index 97, the second glyph of the last row.
// The final no-break space is an escape because it would look like a plain blank here.
constexpr std::u32string_view kChartHigh =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

TEST(Cp437, EveryByteShowsItsChartGlyph) {
  // The loops index the charts without a bounds check, so a chart of the wrong length has to end
  // the test here. A glyph dropped or doubled while editing shows up as a wrong size.
  ASSERT_EQ(kChartLow.size(), 31u);
  ASSERT_EQ(kChartHigh.size(), 128u);
  EXPECT_EQ(text::Cp437ToUnicode(0x00), U' ');
  for (int b = 0x01; b < 0x20; ++b)
    EXPECT_EQ(text::Cp437ToUnicode(static_cast<std::uint8_t>(b)), kChartLow[b - 1]) << b;
  for (int b = 0x20; b < 0x7F; ++b)
    EXPECT_EQ(text::Cp437ToUnicode(static_cast<std::uint8_t>(b)), static_cast<char32_t>(b));
  EXPECT_EQ(text::Cp437ToUnicode(0x7F), U'\u2302');
  for (int b = 0x80; b < 0x100; ++b)
    EXPECT_EQ(text::Cp437ToUnicode(static_cast<std::uint8_t>(b)), kChartHigh[b - 0x80]) << b;
}

TEST(Cp437, UnicodeLeadsBackToTheByte) {
  // Starts at 1 because 0x00 and 0x20 both show as a blank, and the way back can name only one of
  // them, 0x20.
  for (int b = 0x01; b < 0x100; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(text::UnicodeToCp437(text::Cp437ToUnicode(byte)), byte) << b;
  }
  struct Case {
    char32_t unicode;
    std::optional<std::uint8_t> byte;
  };
  // A code point the chart does not use may still find a byte by its look: Greek beta gives 0xE1,
  // where the chart has the sharp s. There is no fallback to a base letter, so A with a grave
  // gives nothing rather than 'A'.
  const Case cases[] = {
      {U' ', 0x20},      {U'\u03B2', 0xE1},    {U'\u03BC', 0xE6},
      {U'\u2126', 0xEA}, {U'€', std::nullopt}, {U'\u00C0', std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text::UnicodeToCp437(c.unicode), c.byte) << static_cast<unsigned>(c.unicode);
}

TEST(Ascii, ControlCharactersAreShownNotPassedOn) {
  // Newline and tab get their short names, other refused bytes \x and two capital hex digits.
  // U+0080 to U+009F are C2 80 to C2 9F in UTF-8, so C2 9B is escaped though well formed, while C2
  // A0, one past the range, passes. That literal is split before "2J" because a hex escape would
  // otherwise take in the digit 2.
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"RADIO B.V.", "RADIO B.V."},
      {"a\nb", "a\\nb"},
      {"a\tb", "a\\tb"},
      {"\x1b[2J", "\\x1B[2J"},
      {"\x7f", "\\x7F"},
      {"\xc3\xa9", "\xc3\xa9"},
      // C1 controls as UTF-8 (CSI among them), a Latin-1 name, a cut
      // sequence; letters beyond them pass.
      {"\xc2\x9b"
       "2J",
       "\\xC2\\x9B2J"},
      {"\xc2\x85", "\\xC2\\x85"},
      {"caf\xe9.km3", "caf\\xE9.km3"},
      {"\xe2\x82", "\\xE2\\x82"},
      {"\xc2\xa0\xe2\x82\xac", "\xc2\xa0\xe2\x82\xac"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::ControlEscaped(c.text), c.shown) << c.text;
}

TEST(Cp437, AccentedLettersAndTheirCapitals) {
  // 0x81 has its capital at 0x9A, but 0xA0 (a acute) and 0xE1 have none in the code page and stay
  // themselves. 0x9C and 0x9F lie among the letters without being letters, so a plain range test
  // is not enough.
  const struct {
    std::uint8_t ch;
    bool accented;
    std::uint8_t upper;
  } cases[] = {
      {'a', false, 'A'},   {'Z', false, 'Z'},  {0x81, true, 0x9A},
      {0x84, true, 0x8E},  {0x9A, true, 0x9A}, {0xA4, true, 0xA5},
      {0xA0, true, 0xA0},  {0xE1, true, 0xE1}, {0x9C, false, 0x9C},  // the pound sign
      {0x9F, false, 0x9F},                                           // the florin
      {'.', false, '.'},
  };
  for (const auto& c : cases) {
    // The cast to int makes a failure print the number; a uint8_t would stream as a character.
    EXPECT_EQ(text::Cp437AccentedLetter(c.ch), c.accented) << int(c.ch);
    EXPECT_EQ(text::Cp437Upper(c.ch), c.upper) << int(c.ch);
  }
}

TEST(Cp437, NarrowGlyphsArePrintableAsciiOrLineDrawing) {
  const std::string_view acsLetters = "`afghijklmnopqrstuvwxyz{|}~+,-.0";
  // This pass only bounds the kind of answer for all 256 bytes; the table below pins down exact
  // ones. Double frame characters share the terminal's single line letters: 0xC9, a double top
  // left corner, gives 'l'.
  for (int b = 0; b < 0x100; ++b) {
    text::NarrowGlyph g = text::Cp437ToNarrow(static_cast<std::uint8_t>(b));
    if (g.lineDrawing)
      EXPECT_NE(acsLetters.find(g.ch), std::string_view::npos) << b;
    else
      EXPECT_TRUE(g.ch >= 0x20 && g.ch < 0x7F) << b;
  }
  // The frame characters and a few stand-ins.
  struct Case {
    std::uint8_t byte;
    bool lineDrawing;
    char ch;
  };
  const Case cases[] = {
      {0xC9, true, 'l'},  {0xBB, true, 'k'},  {0xC8, true, 'm'},  {0xBC, true, 'j'},
      {0xCD, true, 'q'},  {0xBA, true, 'x'},  {0xCC, true, 't'},  {0xB9, true, 'u'},
      {0xC5, true, 'n'},  {0xDB, true, '0'},  {0xB1, true, 'a'},  {0xF8, true, 'f'},
      {'A', false, 'A'},  {0x82, false, 'e'}, {0x9A, false, 'U'}, {0x00, false, ' '},
      {0x7F, false, '^'}, {0xFF, false, ' '},
  };
  for (const Case& c : cases) {
    text::NarrowGlyph g = text::Cp437ToNarrow(c.byte);
    EXPECT_EQ(g.lineDrawing, c.lineDrawing) << int{c.byte};
    EXPECT_EQ(g.ch, c.ch) << int{c.byte};
  }
}

// Every length of sequence there is, and the malformed ones a name on disk
// or an argument may hold: each such byte is refused alone, so what follows
// it is read afresh.
TEST(Utf8, DecodesWellFormedAndRefusesTheRest) {
  struct Case {
    std::string_view bytes;
    std::optional<char32_t> c;
    std::size_t length;
  };
  // Decoded without checks, the refused rows would give plausible values: C0 80 gives 0, E0 80 AF
  // gives 0x2F, ED A0 80 gives 0xD800 and F4 90 80 80 gives 0x110000. Length 1 in "\xC3(" keeps
  // the '(' for the next read.
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xE2\x95\x94", U'\u2554', 3},
      {"\xF0\x9F\x93\xBB", U'\U0001F4FB', 4},
      {"\xC0\x80", std::nullopt, 1},          // overlong NUL
      {"\xE0\x80\xAF", std::nullopt, 1},      // overlong '/'
      {"\xED\xA0\x80", std::nullopt, 1},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt, 1},  // beyond U+10FFFF
      {"\xC3", std::nullopt, 1},              // cut short
      {"\xC3(", std::nullopt, 1},             // no continuation
      {"\x80", std::nullopt, 1},              // a lone continuation
      {"\xFF", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    std::size_t length = 0;
    EXPECT_EQ(text::DecodeUtf8(c.bytes, 0, length), c.c) << testing::PrintToString(c.bytes);
    EXPECT_EQ(length, c.length) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, EncodesWhatItDecodes) {
  // The last and first code points of each encoded length: 0x7F takes one byte, 0x80 two, 0x7FF
  // two, 0x800 three, 0x10000 four. NUL has to come out as one real zero byte, which the size
  // comparison below checks.
  for (char32_t c :
       {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
    std::string bytes;
    text::AppendUtf8(bytes, c);
    std::size_t length = 0;
    EXPECT_EQ(text::DecodeUtf8(bytes, 0, length), c) << static_cast<unsigned>(c);
    EXPECT_EQ(length, bytes.size()) << static_cast<unsigned>(c);
  }
  EXPECT_EQ(text::Cp437TextToUtf8("M\x9aLLER \xC9\xCD\xBB"), "M\u00dcLLER \u2554\u2550\u2557");
}

}  // namespace
