#include "core/freq/freq_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "freq_text_reference.h"
#include "real6_kinds.h"

// The fewest decimals that read back, and the exact value where none does.
TEST(ShortestFreqText, WorkedValues) {
  const struct {
    const char* hex;
    const char* text;
    bool exact;
  } cases[] = {
      {"88 33 33 33 83 11", "145.5125", true},            // typed 145.5125
      {"7A CC CC CC CC 4C", "0.0125", true},              // 12.5 kHz, cut
      {"7A CC CC CC CC CC", "-0.0125", true},             // a "-" step from 0
      {"88 00 00 00 00 12", "146", true},                 // no decimals at all
      {"7F AA AA AA AA 2A", "0.3333333333334", true},     // 1/3, cut
      {"01 00 00 00 00 00", "2.938735877024e-39", true},  // the smallest
      {"A8 00 10 A5 D4 68", "1e12", true},                // from 10^12 on with an exponent
      // The first 14-digit text that reads back, "-463048878948.00", is the
      // exact value of the next Real6; the one after it is the text.
      {"A7 C7 56 BA 9F D7", "-463048878948.01", true},
      {"00 00 00 00 00 00", "", true},
      // A zero with other bytes: the empty cell gives six zero bytes.
      {"00 12 34 56 78 9A", "", false},
      // Stepped 127 times from 440.00625 by 12.5 kHz: every text of 13
      // digits or more builds its digits on a grid of 8 units or coarser,
      // and the shorter ones fall on either side.
      {"89 90 99 99 8D 5C", "441.106249995529651641845703125", false},
      {"FF FF FF FF FF 7F", "1.701411834612e38", true},  // the largest
      // Six bytes from a file, as rare among them as among stepped values.
      {"69 42 A3 44 06 FD", "-0.00000011782370732565418391946110432400018908083438873291015625",
       false},
  };
  for (const auto& c : cases) {
    const Real6 value = Hex(c.hex);
    const ExportText text = ShortestFreqText(value);
    EXPECT_EQ(text.text, c.text) << c.hex;
    EXPECT_EQ(text.exact, c.exact) << c.hex;
    if (c.exact) {
      EXPECT_EQ(ParseFreq(text.text).bytes, value.bytes) << c.hex;
    }
  }
}

TEST(ExactDecimal, IsTheWholeBinaryValue) {
  EXPECT_EQ(ExactDecimal(Hex("7A CC CC CC CC 4C")),
            "0.01249999999998863131622783839702606201171875");
  EXPECT_EQ(ExactDecimal(Hex("81 00 00 00 00 80")), "-1");
  EXPECT_EQ(ExactDecimal(Hex("00 12 34 56 78 9A")), "0");
  EXPECT_EQ(ExactDecimal(ParseFreq("440")), "440");
}

// The exact decimal of random values names those very bytes, as the exact
// reading of a text tells.
TEST(ExactDecimal, NamesTheSameBytes) {
  std::mt19937_64 random(41);
  for (int i = 0; i < 20000; ++i) {
    Real6 value;
    for (auto& b : value.bytes) b = static_cast<std::uint8_t>(random());
    value.bytes[5] &= 0x7F;
    if (i % 2 == 0) value.bytes[0] = static_cast<std::uint8_t>(100 + random() % 80);
    if (value.IsZero()) continue;
    const std::string text = ExactDecimal(value);
    if (text.size() > 400) continue;
    Real6 named;
    NamesOtherReal6(text, named);
    ASSERT_EQ(named.bytes, value.bytes) << text;
  }
}

// A text names a value exactly and reads as another only where the shortest
// text fails; an ordinary text never counts.
TEST(NamesOtherReal6, OnlyForTextsThatDoNotComeBack) {
  Real6 named;
  EXPECT_TRUE(NamesOtherReal6("441.106249995529651641845703125", named));
  EXPECT_EQ(named.bytes, Hex("89 90 99 99 8D 5C").bytes);
  EXPECT_TRUE(NamesOtherReal6("-441.106249995529651641845703125", named));
  EXPECT_EQ(named.bytes, Hex("89 90 99 99 8D DC").bytes);
  // The exact value of 12.5 kHz cut, written out, reads a little lower.
  EXPECT_TRUE(NamesOtherReal6("0.01249999999998863131622783839702606201171875", named));
  EXPECT_EQ(named.bytes, Hex("7A CC CC CC CC 4C").bytes);
  for (const char* text : {"145.5125", "0.0125", "146", "1e12", "0.5", "0.75", "441.10625",
                           "0.0124999999999886313162", "abc", "", "1e99"}) {
    EXPECT_FALSE(NamesOtherReal6(text, named)) << text;
  }
}

// Every kind of value a list may hold: it comes back bit for bit, or it is
// one that no text gives and the text written for it says so on import.
TEST(ShortestFreqText, EveryKindComesBackOrIsReported) {
  std::mt19937_64 random(20261222);
  for (const Real6Kind kind : AllReal6Kinds) {
    int missed = 0;
    for (int i = 0; i < 1000; ++i) {
      const Real6 value = RandomReal6(kind, random);
      const ExportText text = ShortestFreqText(value);
      if (text.exact) {
        ASSERT_EQ(ParseFreq(text.text).bytes, value.bytes) << text.text;
        if (kind == Real6Kind::Typed || kind == Real6Kind::Decoded) {
          // no longer than the text it came from
          EXPECT_LE(text.text.size(), 9u) << text.text;
        }
        continue;
      }
      ASSERT_NE(kind, Real6Kind::Typed) << text.text;
      ASSERT_NE(kind, Real6Kind::Decoded) << text.text;
      if (value.IsZero()) {
        EXPECT_EQ(text.text, "");  // a zero with other bytes
        continue;
      }
      ++missed;
      Real6 named;
      ASSERT_TRUE(NamesOtherReal6(text.text, named)) << text.text;
      EXPECT_EQ(named.bytes, value.bytes) << text.text;
    }
    // Rare: about 1 in 6000 stepped values, 1 in 10000 random six bytes.
    EXPECT_LE(missed, 2) << Real6KindName(kind);
  }
}

// Whatever a text of at most 8 characters reads as (with /S any number is
// taken, exponents and all), some text gives those bytes back.
TEST(ShortestFreqText, EveryShortTextComesBack) {
  std::mt19937_64 random(8);
  const char alphabet[] = "0123456789.e-+";
  // Near the largest Real6, where longer texts of the same form overflow.
  const char* near_the_top[] = {"145e36", "1.20e38", "15e37", "1.7e38"};
  for (int i = 0; i < 20000; ++i) {
    std::string typed = i < 4 ? near_the_top[i] : "";
    const int length = i < 4 ? 0 : 1 + static_cast<int>(random() % 8);
    for (int j = 0; j < length; ++j) typed += alphabet[random() % (j == 0 ? 11 : 14)];
    Real6 value;
    if (!TryParseReal(typed, value)) continue;
    const ExportText text = ShortestFreqText(value);
    ASSERT_TRUE(text.exact) << typed;
    ASSERT_EQ(ParseFreq(text.text).bytes, value.bytes) << typed << " " << text.text;
  }
}

namespace {

// The comparison in full (every stepped value, a million random six-byte
// values and a million from 2^33 to 2^45) where KM_FREQ_TEXT_FULL is set,
// as the long run of an optimised build does; else every 128th stepped
// value and 1,000 random ones of each kind, which a checked build runs in
// seconds.
bool FullComparison() {
  const char* given = std::getenv("KM_FREQ_TEXT_FULL");
  return given && *given && *given != '0';
}

void ExpectSameAsReference(const Real6& value) {
  const ExportText ours = ShortestFreqText(value);
  const ExportText reference = ReferenceShortestFreqText(value);
  ASSERT_EQ(ours.text, reference.text) << ToHex(value);
  ASSERT_EQ(ours.exact, reference.exact) << ToHex(value);
}

}  // namespace

// The direct method gives what the search over every candidate gave: for
// each value the step keys make in every band (from the band's lower edge
// up, and from its upper edge down, by each step the entry screen offers
// and an odd one), and for random six-byte values.
TEST(ShortestFreqText, SameAsReadingEveryCandidate) {
  const char* const bands[][2] = {{"68", "88"}, {"146", "174"}, {"405", "440"}, {"440", "470"}};
  const char* const steps[] = {"5", "6.25", "12.5", "25", "7.3"};
  const bool full = FullComparison();
  const long stride = full ? 1 : 128;
  long stepped = 0;
  for (const auto& band : bands) {
    for (const char* stepText : steps) {
      const Real6 step = ParseFreq(stepText) / Real6FromInt(1000);
      const Real6 low = ParseFreq(band[0]), high = ParseFreq(band[1]);
      for (Real6 up = low; !(high < up); up = up + step) {
        if (stepped++ % stride == 0) ExpectSameAsReference(up);
      }
      for (Real6 down = high; !(down < low); down = down - step) {
        if (stepped++ % stride == 0) ExpectSameAsReference(down);
      }
    }
  }
  EXPECT_GT(stepped, 100000);
  std::mt19937_64 random(23);
  for (long i = 0; i < (full ? 1000000 : 1000); ++i) {
    Real6 value;
    for (auto& b : value.bytes) b = static_cast<std::uint8_t>(random());
    ExpectSameAsReference(value);
  }
  // From 2^33 to 2^45 the texts have 11 to 14 digits, beyond what ParseFreq
  // reads exactly, and the first text of a length that reads back may be
  // the exact value of another Real6.
  for (long i = 0; i < (full ? 1000000 : 1000); ++i) {
    Real6 value;
    for (auto& b : value.bytes) b = static_cast<std::uint8_t>(random());
    value.bytes[0] = static_cast<std::uint8_t>(129 + 33 + random() % 12);
    ExpectSameAsReference(value);
  }
}
