#include "core/image/synth_word.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

namespace {

Real6 Bytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4,
            std::uint8_t b5) {
  return Real6{{b0, b1, b2, b3, b4, b5}};
}

// The exact value of a Real6; long double holds a 40-bit significand whole.
long double ValueOf(const Real6& r) {
  if (r.IsZero()) return 0;
  std::uint64_t m = 1ull << 39;
  for (int i = 1; i <= 5; ++i)
    m |= static_cast<std::uint64_t>(r.bytes[i] & (i == 5 ? 0x7F : 0xFF)) << (8 * (i - 1));
  const long double v = std::ldexp(static_cast<long double>(m), r.bytes[0] - 129 - 39);
  return r.IsNegative() ? -v : v;
}

// The Real6 nearest to a decimal text (ParseFreq cuts instead).
Real6 Nearest(const char* text) {
  const long double v = std::strtold(text, nullptr);
  if (v == 0) return Real6{};
  int e = 0;
  const long double fraction = std::frexp(std::fabs(v), &e);  // [0.5, 1)
  auto m = static_cast<std::uint64_t>(std::llround(std::ldexp(fraction, 40)));
  if (m == 1ull << 40) {
    m >>= 1;
    ++e;
  }
  Real6 r;
  r.bytes[0] = static_cast<std::uint8_t>(e + 128);
  for (int i = 1; i <= 5; ++i) r.bytes[i] = static_cast<std::uint8_t>(m >> (8 * (i - 1)));
  r.bytes[5] = static_cast<std::uint8_t>((r.bytes[5] & 0x7F) | (v < 0 ? 0x80 : 0));
  return r;
}

// The Real6 one unit of the last significand bit above (+1) or below (-1) r.
Real6 Neighbour(const Real6& r, int direction) {
  Real6 n = r;
  std::uint64_t f = 0;
  for (int i = 1; i <= 5; ++i)
    f |= static_cast<std::uint64_t>(n.bytes[i] & (i == 5 ? 0x7F : 0xFF)) << (8 * (i - 1));
  f += direction;
  for (int i = 1; i <= 5; ++i) n.bytes[i] = static_cast<std::uint8_t>(f >> (8 * (i - 1)));
  n.bytes[5] = static_cast<std::uint8_t>((n.bytes[5] & 0x7F) | (r.bytes[5] & 0x80));
  return n;
}

// Each decimal constant is the Real6 closest to it: neither neighbour is closer.
TEST(SynthConstants, AreTheNearestReal6) {
  struct Case {
    const char* name;
    Real6 value;
    long double decimal;
  };
  const Case cases[] = {
      {"20", synth::kTwenty, 20.0L},
      {"21.4", synth::kRxOffset, 21.4L},
      {"1.25", synth::kTxReference, 1.25L},
      {"8.4", synth::kRxReference, 8.4L},
      {"0.005", synth::kStep5k, 0.005L},
      {"0.00625", synth::kStep6k25, 0.00625L},
      {"0.0001", synth::kStepGuard, 0.0001L},
      {"0.0005", synth::kMainGuard, 0.0005L},
      {"0.5", synth::kHalf, 0.5L},
      {"2", synth::kTwo, 2.0L},
      {"1000", synth::kThousand, 1000.0L},
      {"100", synth::k100, 100.0L},
      {"200", synth::k200, 200.0L},
      {"300", synth::k300, 300.0L},
      {"400", synth::k400, 400.0L},
      {"440", synth::k440, 440.0L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long double error = std::fabs(ValueOf(c.value) - c.decimal);
    EXPECT_LT(error, std::fabs(ValueOf(Neighbour(c.value, 1)) - c.decimal));
    EXPECT_LT(error, std::fabs(ValueOf(Neighbour(c.value, -1)) - c.decimal));
    EXPECT_EQ(c.value.bytes, Nearest(c.name).bytes);
  }
}

struct WordCase {
  const char* freq;
  bool receive;
  int ref, swallow, main;
};

void ExpectWord(const WordCase& c, const Real6& f) {
  const std::optional<SynthWord> w = TryComputeSynthWord(f, c.receive);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->RefDivider, c.ref);
  EXPECT_EQ(w->SwallowCount, c.swallow);
  EXPECT_EQ(w->MainDivider, c.main);
}

// The worked values, with the frequency both as typed (ParseFreq, cut) and as
// the nearest Real6: where the two differ in the last bit the word must not.
TEST(ComputeSynthWord, WorkedValues) {
  const WordCase cases[] = {
      {"70.0", false, 125, 16, 156},
      {"70.0", true, 840, 40, 228},
      {"85.0125", true, 672, 66, 212},
      {"150.0", false, 125, 16, 531},
      {"150.0", true, 840, 40, 321},
      {"160.0125", false, 100, 2, 450},
      {"160.0125", true, 672, 18, 277},
      {"420.0", false, 125, 64, 687},
      {"420.0", true, 840, 104, 622},
      {"440.0", false, 125, 32, 656},
      {"450.0", false, 125, 112, 671},
      {"450.0", true, 840, 88, 669},
      {"468.0125", false, 100, 2, 560},
      {"439.5", false, 125, 124, 717},
      {"299.995", true, 840, 39, 696},
      {"300.0", true, 840, 40, 435},
      {"150.00625", false, 125, 17, 531},
      // X/S a multiple of M, q a hair low: M = 80 keeps SwallowCount = M,
      // M = 128 carries it into the main divider.
      {"71.0", true, 840, 80, 230},
      {"412.0", false, 125, 0, 675},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(std::string(c.freq) + (c.receive ? " rx" : " tx"));
    ExpectWord(c, ParseFreq(c.freq));
    ExpectWord(c, Nearest(c.freq));
  }
}

TEST(ComputeSynthWord, ZeroGivesZeroWord) {
  for (const bool receive : {false, true}) {
    for (const Real6& zero : {Real6{}, Bytes(0x00, 0x12, 0x34, 0x56, 0x78, 0x9A)}) {
      const std::optional<SynthWord> w = TryComputeSynthWord(zero, receive);
      ASSERT_TRUE(w.has_value());
      EXPECT_EQ(w->RefDivider, 0);
      EXPECT_EQ(w->SwallowCount, 0);
      EXPECT_EQ(w->MainDivider, 0);
    }
  }
}

// Negative frequencies take the same steps: cut toward zero, rounded away
// from it, no carry and no error. Far-out values keep their low 16 bits.
TEST(ComputeSynthWord, NegativeAndFarOutValuesGoThrough) {
  const WordCase cases[] = {
      {"-150.0", false, 125, -16, -530},
      {"-150.0", true, 840, -40, -320},
      {"-450.0", false, 125, -48, -1467},
      {"-412.0", false, 125, -64, -1348},
      {"1000000", true, 840, 72, static_cast<std::int16_t>(1562466)},
      {"1300000000", false, 125, 96, static_cast<std::int16_t>(2031249968)},
      {"-680000000", false, 125, -32, static_cast<std::int16_t>(-2125000062)},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(std::string(c.freq) + (c.receive ? " rx" : " tx"));
    ExpectWord(c, ParseFreq(c.freq));
  }
}

// No word for the transmit gaps and where a divider leaves the 32-bit range
// (Trunc/Round) or the quotient leaves the Real6 range; ComputeSynthWord then
// gives 0, 0, 0.
TEST(ComputeSynthWord, NoWord) {
  struct Case {
    const char* name;
    Real6 freq;
    bool receive;
  };
  const Case cases[] = {
      {"100 tx", ParseFreq("100.0"), false},
      {"200 tx", ParseFreq("200"), false},
      {"300 tx", ParseFreq("300.0"), false},
      {"400 tx", ParseFreq("400.0"), false},
      {"1e10 tx", ParseFreq("1E10"), false},
      {"1e10 rx", ParseFreq("1E10"), true},
      {"1.4e9 tx", ParseFreq("1400000000"), false},
      {"-7e8 tx", ParseFreq("-700000000"), false},
      {"largest rx", Bytes(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F), true},
      {"most negative tx", Bytes(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(TryComputeSynthWord(c.freq, c.receive).has_value());
    const SynthWord w = ComputeSynthWord(c.freq, c.receive);
    EXPECT_EQ(w.RefDivider, 0);
    EXPECT_EQ(w.SwallowCount, 0);
    EXPECT_EQ(w.MainDivider, 0);
  }
  // The edges of the gaps still have a rule.
  for (const char* text : {"99.995", "100.005", "199.995", "400.005", "439.995", "440.0"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(TryComputeSynthWord(ParseFreq(text), false).has_value());
  }
}

// Every raster channel of the four bands, typed as text, gives a word with
// MainDivider * M + SwallowCount equal to X/S and, for M = 128, a swallow count
// that fits 7 bits.
TEST(ComputeSynthWord, RasterChannelsOfAllBands) {
  struct Band {
    int lowKHz, highKHz;
  };
  const Band bands[] = {{68000, 88000}, {146000, 174000}, {405000, 440000}, {440000, 470000}};
  for (const Band& band : bands) {
    for (const bool receive : {false, true}) {
      // Frequencies in units of 0.25 kHz: the 5 kHz raster and the points of
      // the 6.25 kHz raster that select 6.25 kHz (parts 0.5 and 0.75 kHz).
      for (long quarter = band.lowKHz * 4L; quarter <= band.highKHz * 4L; quarter += 5) {
        const bool fiveK = quarter % 20 == 0;
        const bool sixK = quarter % 25 == 0 && (quarter / 25) % 4 >= 2;
        if (!fiveK && !sixK) continue;
        const long hz = quarter * 250;
        char text[32];
        std::snprintf(text, sizeof text, "%ld.%06ld", hz / 1000000, hz % 1000000);
        const long offsetHz = receive ? 21400000 : 20000000;
        long xHz;
        if (receive) {
          xHz = hz < 100000000 ? hz + offsetHz : hz - offsetHz;
        } else {
          xHz = hz < 100000000 || hz >= 440000000 ? hz - offsetHz : hz + offsetHz;
        }
        const long stepHz = fiveK ? 5000 : 6250;
        const long divisions = xHz / stepHz;
        const long modulus = hz < 300000000 ? (receive ? 80 : 64) : 128;
        const std::optional<SynthWord> w = TryComputeSynthWord(ParseFreq(text), receive);
        ASSERT_TRUE(w.has_value()) << text;
        ASSERT_EQ(w->RefDivider, receive ? (fiveK ? 840 : 672) : (fiveK ? 125 : 100)) << text;
        ASSERT_EQ(w->MainDivider * modulus + w->SwallowCount, divisions) << text;
        ASSERT_GE(w->SwallowCount, 0) << text;
        ASSERT_LE(w->SwallowCount, modulus == 128 ? 127 : modulus) << text;
      }
    }
  }
}

// The steps as written, one Real6 operator each (every value packed into its
// six bytes between two steps), where the computation keeps its values apart:
// the same words, or the same failure, for every value.
struct Outcome {
  std::optional<SynthWord> word;
  int error = 0;
};

Outcome PackedAtEveryStep(const Real6& f, bool receive) {
  using namespace synth;
  Outcome out;
  try {
    if (f.IsZero()) {
      out.word = SynthWord{};
      return out;
    }
    Real6 x;
    if (receive) {
      x = f < k100 ? f + kRxOffset : f - kRxOffset;
    } else if (f < k100 || f >= k440) {
      x = f - kTwenty;
    } else if ((k100 < f && f < k200) || (k400 < f && f < k440)) {
      x = f + kTwenty;
    } else {
      return out;
    }
    const std::int32_t modulus = f < k300 ? (receive ? 80 : 64) : 128;
    const Real6 m = Real6FromInt(modulus);
    Real6 d = Frac((x - Int(x)) + kStepGuard) * kThousand;
    const Real6 step = Frac(d) >= kHalf ? kStep6k25 : kStep5k;
    const std::int32_t ref = Round((receive ? kRxReference : kTxReference) / step / kTwo);
    const Real6 q = x / step / m;
    const std::int32_t k = Round((q - Int(q)) * kThousand);
    std::int32_t main = Trunc(Int(q) + kMainGuard);
    std::int32_t swallow = Round(m * (Real6FromInt(k) / kThousand));
    if (modulus == 128 && swallow == 128) {
      ++main;
      swallow = 0;
    }
    out.word = SynthWord{static_cast<std::int16_t>(ref), static_cast<std::int16_t>(swallow),
                         static_cast<std::int16_t>(main)};
  } catch (const Real6Error& error) {
    if (error.code != 205 && error.code != 207) out.error = error.code;
  }
  return out;
}

void ExpectSameAsPacked(const Real6& f, bool receive) {
  const Outcome expected = PackedAtEveryStep(f, receive);
  Outcome got;
  try {
    got.word = TryComputeSynthWord(f, receive);
  } catch (const Real6Error& error) {
    got.error = error.code;
  }
  const auto bytes = [&] {
    char text[40];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X %s", f.bytes[0], f.bytes[1],
                  f.bytes[2], f.bytes[3], f.bytes[4], f.bytes[5], receive ? "rx" : "tx");
    return std::string(text);
  };
  ASSERT_EQ(got.error, expected.error) << bytes();
  ASSERT_EQ(got.word.has_value(), expected.word.has_value()) << bytes();
  if (!got.word) return;
  ASSERT_EQ(got.word->RefDivider, expected.word->RefDivider) << bytes();
  ASSERT_EQ(got.word->SwallowCount, expected.word->SwallowCount) << bytes();
  ASSERT_EQ(got.word->MainDivider, expected.word->MainDivider) << bytes();
}

TEST(ComputeSynthWord, SameAsWithEveryStepPacked) {
  // Every 1.25 kHz of the four bands and a little beyond, typed as text.
  const int bandsKHz[][2] = {{67000, 89000}, {145000, 175000}, {404000, 471000}};
  for (const auto& band : bandsKHz) {
    for (long quarter = band[0] * 4L; quarter <= band[1] * 4L; quarter += 5) {
      char text[32];
      std::snprintf(text, sizeof text, "%ld.%05ld", quarter / 4000, (quarter % 4000) * 25);
      const Real6 f = ParseFreq(text);
      ExpectSameAsPacked(f, false);
      ExpectSameAsPacked(f, true);
    }
  }
  // Any six bytes: far out, negative, tiny, the gaps and the range's ends.
  std::mt19937 random(3712);
  for (int i = 0; i < 200000; ++i) {
    Real6 f;
    for (auto& b : f.bytes) b = static_cast<std::uint8_t>(random());
    // Most of them near the bands' exponents, where the words are.
    if (i % 2) f.bytes[0] = static_cast<std::uint8_t>(0x85 + random() % 6);
    ExpectSameAsPacked(f, i % 3 == 0);
  }
}

}  // namespace
