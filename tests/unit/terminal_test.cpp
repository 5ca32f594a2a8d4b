/*
 * Pins the terminal tables down from three sides: typed characters to DOS bytes, escape sequences
 * to scan codes, and DOS text attributes to curses colours and cell styles. The colour tests build
 * on each other: first the colour numbers, then the mode chosen from what the terminal reports,
 * then the pairs set up for a mode and the styles that refer to them. The tests share no state.
 * Where the pair test needs a curses colour it asks CursesColour, which has its own test against a
 * literal table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/terminal_tables.h"

namespace {

using platform::CellStyle;
using platform::ColourMode;

// Both codes a terminal may send for Backspace, 127 and 8, must give 8, and both line ends, 10 and
// 13, must give 13. Letters outside ASCII give their byte in the DOS code page, so é gives 130.
TEST(TerminalKeys, TypedCharactersBecomeDosBytes) {
  struct Case {
    char32_t typed;
    // Empty when the character is no key at all, as for the euro sign, which has no byte to give.
    std::optional<std::uint8_t> byte;
  };
  const Case cases[] = {
      {U'a', 'a'},
      {U'~', '~'},
      {U'\t', 9},
      {27, 27},
      {127, 8},
      {8, 8},
      {10, 13},
      {13, 13},
      {1, 1},  // Ctrl+A reaches the line editor
      {U'é', 130},
      {U'ü', 129},
      {U'ß', 0xE1},
      {U'░', 0xB0},
      {U'€', std::nullopt},
      {0, std::nullopt},
      // glyphs of bytes below 80h are no keys (a heart is not Ctrl+C)
      {U'♥', std::nullopt},
      {U'☺', std::nullopt},
      {U'\u2302', std::nullopt},
  };
  // The cast makes a failure print the code as a number, since C++20 deletes streaming a char32_t
  // to a narrow stream.
  for (const Case& c : cases)
    EXPECT_EQ(platform::DosByteForChar(c.typed), c.byte) << static_cast<unsigned>(c.typed);
}

TEST(TerminalKeys, AlternateSequencesOfCommonTerminals) {
  std::map<std::string, std::uint8_t> table;
  for (const platform::KeySequence& k : platform::AlternateKeySequences()) {
    // Each sequence must start with ESC. The message skips that character, or a failure would send
    // a live escape sequence to the terminal of whoever runs the test.
    ASSERT_EQ(k.sequence[0], '\033') << k.sequence + 1;
    // emplace keeps the first entry and returns false for a repeated key, so a sequence listed
    // twice fails even when both entries give the same scan code.
    EXPECT_TRUE(table.emplace(k.sequence, k.scan).second) << "twice: " << k.sequence + 1;
  }
  // A selection: the table may hold more sequences, but these must be present. Terminals disagree
  // about one key, so several sequences share a scan code: F1 comes as ESC O P, ESC [11~ or ESC
  // [[A, each giving 59.
  const std::map<std::string, std::uint8_t> expected = {
      {"\033OP", 59},   {"\033[11~", 59}, {"\033[[A", 59},  {"\033OS", 62},   {"\033[[E", 63},
      {"\033[15~", 63}, {"\033[17~", 64}, {"\033[18~", 65}, {"\033[21~", 68}, {"\033[1~", 71},
      {"\033[7~", 71},  {"\033[H", 71},   {"\033OH", 71},   {"\033[4~", 79},  {"\033[8~", 79},
      {"\033[F", 79},   {"\033OF", 79},   {"\033[A", 72},   {"\033OA", 72},   {"\033OB", 80},
      {"\033[D", 75},   {"\033OC", 77},   {"\033[3~", 83},  {"\033[6~", 81},
  };
  for (const auto& [sequence, scan] : expected) {
    auto it = table.find(sequence);
    // This has to be an ASSERT: going on with the end iterator would dereference it on the next
    // line.
    ASSERT_NE(it, table.end()) << sequence.substr(1);
    EXPECT_EQ(it->second, scan) << sequence.substr(1);
  }
}

TEST(TerminalColours, TextModeColoursToCursesColours) {
  // DOS keeps blue in bit 0 and red in bit 2, curses the other way round. Those two bits swap
  // while green and the intensity bit stay: 1 becomes 4, 6 becomes 3 and 12 becomes 9.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(platform::CursesColour(c), expected[c]) << c;
}

TEST(TerminalColours, ModeFollowsWhatTheTerminalHas) {
  struct Case {
    bool hasColours;
    int colours;
    int pairs;
    ColourMode mode;
  };
  // Sixteen foregrounds on eight backgrounds need 128 pairs, and pair 0 is not used, so 129 is the
  // least for Sixteen and 128 falls back to Eight. Eight is still chosen with 64 pairs, though
  // only 63 of them can be used for 64 combinations.
  const Case cases[] = {
      {true, 256, 65536, ColourMode::Sixteen}, {true, 16, 129, ColourMode::Sixteen},
      {true, 16, 128, ColourMode::Eight},      {true, 8, 64, ColourMode::Eight},
      {true, 8, 32, ColourMode::Mono},         {true, 2, 64, ColourMode::Mono},
      {false, 256, 65536, ColourMode::Mono},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::ChooseColourMode(c.hasColours, c.colours, c.pairs), c.mode)
        << c.colours << " colours, " << c.pairs << " pairs";
}

// Every attribute uses a pair that is set up, never pair 0, with the
// attribute's colours (or, for a cell shown blank, its background).
TEST(TerminalColours, EveryAttributeHasASetUpPairWithItsColours) {
  struct Case {
    ColourMode mode;
    int pairs;
  };
  // The case with 64 pairs is the tight one: pairs 1 to 63 cannot give every foreground and
  // background a pair of its own, which is why a style may come back as blank below.
  for (Case c : {Case{ColourMode::Sixteen, 65536}, Case{ColourMode::Eight, 256},
                 Case{ColourMode::Eight, 64}}) {
    std::map<int, platform::PairColours> set;
    for (const platform::PairColours& p : platform::ColourPairs(c.mode, c.pairs)) {
      EXPECT_GT(p.pair, 0);
      EXPECT_LT(p.pair, c.pairs);
      EXPECT_TRUE(set.emplace(p.pair, p).second) << "pair " << p.pair << " set up twice";
    }
    for (int a = 0; a < 256; ++a) {
      SCOPED_TRACE(testing::Message() << "attr " << a << ", " << c.pairs << " pairs");
      // Bits 0-3 are the foreground, 4-6 the background and 7 is blink: 0x9E is colour 14 on 1,
      // blinking.
      const int fg = a & 0x0F, bg = (a >> 4) & 7;
      for (bool blank : {false, true}) {
        auto attr = static_cast<std::uint8_t>(a);
        CellStyle s = blank ? platform::StyleForBlank(attr, c.mode, c.pairs)
                            : platform::StyleForAttr(attr, c.mode, c.pairs);
        auto it = set.find(s.pair);
        ASSERT_NE(it, set.end()) << "pair " << s.pair << " not set up";
        EXPECT_EQ(it->second.bg, platform::CursesColour(bg));
        EXPECT_FALSE(s.underline || s.reverse);
        if (blank) {
          EXPECT_FALSE(s.bold || s.blink);
          continue;
        }
        EXPECT_EQ(s.blink, (a & 0x80) != 0);
        if (s.blank) {
          EXPECT_EQ(fg & 7, bg);  // only a colour on itself may be shown as a blank
          continue;
        }
        if (c.mode == ColourMode::Sixteen) {
          EXPECT_EQ(it->second.fg, platform::CursesColour(fg));
          EXPECT_FALSE(s.bold);
        } else {
          // With eight colours the intensity bit is shown as bold: foreground 14 uses the pair for
          // colour 6, which is curses colour 3, and sets bold.
          EXPECT_EQ(it->second.fg, platform::CursesColour(fg & 7));
          EXPECT_EQ(s.bold, (fg & 8) != 0);
        }
      }
    }
  }
}

TEST(TerminalColours, BlanksDifferOnlyInBackground) {
  for (ColourMode mode : {ColourMode::Sixteen, ColourMode::Eight}) {
    for (int a = 0; a < 256; ++a) {
      CellStyle s = platform::StyleForBlank(static_cast<std::uint8_t>(a), mode, 256);
      // Masking with 70h drops the foreground and the blink bit, so 0x9E is compared with 0x10 and
      // must use the same pair.
      CellStyle same = platform::StyleForBlank(static_cast<std::uint8_t>(a & 0x70), mode, 256);
      EXPECT_EQ(s.pair, same.pair) << a;
    }
  }
}

TEST(TerminalColours, MonochromeAsTheMonochromeAdapterShowedIt) {
  struct Case {
    std::uint8_t attr;
    bool bold, underline, reverse, blink;
    bool blankUnderline, blankReverse;
  };
  // Underline belongs to foreground 1 on black only: 0x71 is shown in reverse without a line, and
  // 0x1E is just bold. A blank keeps the underline and the reverse, which show without a
  // character, and loses bold and blink.
  const Case cases[] = {
      {0x07, false, false, false, false, false, false},
      {0x0F, true, false, false, false, false, false},
      {0x01, false, true, false, false, true, false},
      {0x09, true, true, false, false, true, false},
      {0x70, false, false, true, false, false, true},
      {0x71, false, false, true, false, false, true},
      {0x87, false, false, false, true, false, false},
      {0x1E, true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attr " << int{c.attr});
    CellStyle s = platform::StyleForAttr(c.attr, ColourMode::Mono, 0);
    EXPECT_EQ(s.pair, 0);
    EXPECT_EQ(s.bold, c.bold);
    EXPECT_EQ(s.underline, c.underline);
    EXPECT_EQ(s.reverse, c.reverse);
    EXPECT_EQ(s.blink, c.blink);
    CellStyle blank = platform::StyleForBlank(c.attr, ColourMode::Mono, 0);
    EXPECT_EQ(blank.underline, c.blankUnderline);
    EXPECT_EQ(blank.reverse, c.blankReverse);
    EXPECT_FALSE(blank.bold || blank.blink);
  }
}

}  // namespace
