/*
 * Checks a 128-bit unsigned integer made of two 64-bit words, written {high, low}. Fixed tables
 * cover the places where the words meet: carries, borrows, shifts across 64 and the paths of
 * division. A long random run then tests division by its own definition and, where the compiler
 * offers a 128-bit type, compares the operators with it. Most results are compared as Hex text, so
 * a failure shows both words.
 */
#include "core/freq/uint128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

using wide::Uint128;

namespace {

// All 64 bits set, 2^64 - 1: adding 1 to it must carry.
constexpr std::uint64_t Ones = ~std::uint64_t{0};

// Zero padding gives equal texts for equal values only. The text is 16 + 1 + 16 characters and a
// terminator, 34 of the 40 bytes.
std::string Hex(const Uint128& v) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx:%016llx", static_cast<unsigned long long>(v.hi),
                static_cast<unsigned long long>(v.lo));
  return text;
}

}  // namespace

// Each carry, borrow and word boundary, with the wrap at 2^128 the built-in
// unsigned types have.
TEST(Uint128, AddSubtractAndMultiplyCarryAcrossTheWords) {
  // Worked by hand: (2^64 - 1)^2 = 2^128 - 2^65 + 1, so the high word is 2^64 - 2 and the low word
  // 1. In {3, 5} * {7, 11} the term 3 * 7 * 2^128 falls off, leaving 33 + 35 = 68 above 55. All
  // ones is -1 modulo 2^128, so its square is 1.
  const struct {
    const char* what;
    Uint128 got, want;
  } cases[] = {
      {"carry into the high word", Uint128{Ones} + 1, Uint128{1, 0}},
      {"wrap at 2^128", Uint128{Ones, Ones} + 1, Uint128{}},
      {"borrow from the high word", Uint128{1, 0} - 1, Uint128{0, Ones}},
      {"wrap below 0", Uint128{} - 1, Uint128{Ones, Ones}},
      {"full product of two words", wide::MultiplyWide(Ones, Ones), Uint128{Ones - 1, 1}},
      {"middle column carries", wide::MultiplyWide(0xFFFFFFFF00000000u, 0xFFFFFFFFFFFFFFFFu),
       Uint128{0xFFFFFFFEFFFFFFFFu, 0x0000000100000000u}},
      {"40 by 40 bits",
       wide::MultiplyWide((std::uint64_t{1} << 40) - 1, (std::uint64_t{1} << 40) - 1),
       Uint128{0xFFFF, 0xFFFFFE0000000001u}},
      {"product's high words", Uint128{3, 5} * Uint128{7, 11}, Uint128{3 * 11 + 5 * 7, 55}},
      {"product wraps", Uint128{Ones, Ones} * Uint128{Ones, Ones}, Uint128{1}},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(c.got), Hex(c.want)) << c.what;
}

TEST(Uint128, ShiftsByEveryDistanceOfOneWordAndTheOther) {
  // The hex digits of a word all differ, so a misplaced part shows. Distances 0 and 64 matter
  // most: shifting a 64-bit word by 64 is undefined in C++, so neither may reach a plain word
  // shift of that size.
  const Uint128 v{0x0123456789ABCDEFu, 0xFEDCBA9876543210u};
  const struct {
    int n;
    Uint128 left, right;
  } cases[] = {
      {0, v, v},
      {1, {0x02468ACF13579BDFu, 0xFDB97530ECA86420u}, {0x0091A2B3C4D5E6F7u, 0xFF6E5D4C3B2A1908u}},
      {4, {0x123456789ABCDEFFu, 0xEDCBA98765432100u}, {0x00123456789ABCDEu, 0xFFEDCBA987654321u}},
      {63, {0xFF6E5D4C3B2A1908u, 0}, {0, 0x02468ACF13579BDFu}},
      {64, {0xFEDCBA9876543210u, 0}, {0, 0x0123456789ABCDEFu}},
      {65, {0xFDB97530ECA86420u, 0}, {0, 0x0091A2B3C4D5E6F7u}},
      {127, {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(v << c.n), Hex(c.left)) << c.n;
    EXPECT_EQ(Hex(v >> c.n), Hex(c.right)) << c.n;
  }
  // The table's row for 127 gives zero both ways, as v has its top and bottom bits clear; this one
  // moves a set bit the whole way.
  EXPECT_EQ(Hex(Uint128{1} << 127), Hex(Uint128{std::uint64_t{1} << 63, 0}));
}

// Casts keep the low bits, as for the built-in types; a truth value is the
// whole number's.
TEST(Uint128, CastsAndTruth) {
  const Uint128 v{1, 0x1234567890ABCDEFu};
  EXPECT_EQ(static_cast<std::uint32_t>(v), 0x90ABCDEFu);
  EXPECT_EQ(static_cast<int>(Uint128{7}), 7);
  // The low word is 0 here, so a test of that word alone would call 2^64 false.
  EXPECT_TRUE(static_cast<bool>(Uint128{1, 0}));
  EXPECT_FALSE(static_cast<bool>(Uint128{}));
  EXPECT_TRUE(Uint128(0, 1) ? true : false);
}

// The three ways of dividing: within one word, by half a word, bit by bit.
TEST(Uint128, DividesByEachPath) {
  // The largest power of ten below 2^128; one more factor would wrap. It is multiplied up because
  // no integer literal reaches that far.
  const Uint128 ten38 = [] {
    Uint128 p = 1;
    for (int i = 0; i < 38; ++i) p *= 10;
    return p;
  }();
  // In the row above 2^127 the divisor goes in once: 2^128 - 1 less 2^127 + 1 leaves 2^127 - 2,
  // which is {2^63 - 1, 2^64 - 2}. With such a divisor a remainder can outgrow 128 bits when
  // doubled.
  const struct {
    const char* what;
    Uint128 dividend, divisor, quotient, remainder;
  } cases[] = {
      {"one word", 1000, 7, 142, 6},
      {"half a word", Uint128{1, 5}, 10, Uint128{0x199999999999999Au}, 1},  // (2^64 + 5) / 10
      {"10^38 by 10", ten38, 10, ten38 / 10, 0},
      {"by 10^17", ten38 + 3, 100000000000000000u, Uint128{1000000000000000000u} * 1000, 3},
      {"divisor of two words", Uint128{Ones, Ones}, Uint128{1, 0}, Ones, Ones},
      {"divisor above 2^127", Uint128{Ones, Ones}, Uint128{std::uint64_t{1} << 63, 1}, 1,
       Uint128{(std::uint64_t{1} << 63) - 1, Ones - 1}},
      {"dividend below the divisor", Uint128{1, 0}, Uint128{1, 1}, 0, Uint128{1, 0}},
  };
  for (const auto& c : cases) {
    const wide::Quotient q = wide::DivideWide(c.dividend, c.divisor);
    EXPECT_EQ(Hex(q.quotient), Hex(c.quotient)) << c.what;
    EXPECT_EQ(Hex(q.remainder), Hex(c.remainder)) << c.what;
  }
}

// Random operands of every size: the quotient and remainder give back the
// dividend, and where the compiler has a 128-bit type every result is its.
TEST(Uint128, AgreesWithItsDefinitionOnRandomOperands) {
  // The fixed seed repeats the same operands on every run, so a failure can be reproduced.
  std::mt19937_64 random(2027);
  // Picks a width from 0 to 128 bits first; plain draws would nearly all fill both words and
  // seldom reach the one-word paths. A width of 8 shifts right by 120. Width 0 is taken apart, as
  // it would need a shift by 128.
  const auto operand = [&] {
    const int bits = static_cast<int>(random() % 129);
    const Uint128 v{random(), random()};
    return bits == 0 ? Uint128{} : v >> (128 - bits);
  };
  for (int i = 0; i < 200000; ++i) {
    const Uint128 a = operand();
    Uint128 b = operand();
    if (b == 0) b = 1;
    const wide::Quotient q = wide::DivideWide(a, b);
    // Needed beside the identity below, which a quotient of 0 with remainder a would satisfy too.
    ASSERT_LT(q.remainder, b) << Hex(a) << " / " << Hex(b);
    ASSERT_EQ(Hex(q.quotient * b + q.remainder), Hex(a)) << Hex(a) << " / " << Hex(b);
#ifdef __SIZEOF_INT128__
    __extension__ typedef unsigned __int128 Native;
    // The high word is widened before the shift; as a 64-bit value it could not be shifted by 64.
    const auto native = [](const Uint128& v) { return (Native{v.hi} << 64) | v.lo; };
    const auto mine = [](Native v) {
      return Uint128{static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)};
    };
    const Native x = native(a), y = native(b);
    // Stays within 0 to 127, since the native type has no defined shift by 128.
    const int n = static_cast<int>(random() % 128);
    ASSERT_EQ(Hex(a + b), Hex(mine(x + y)));
    ASSERT_EQ(Hex(a - b), Hex(mine(x - y)));
    ASSERT_EQ(Hex(a * b), Hex(mine(x * y)));
    // Widening one factor first makes the native product the full 128 bits instead of its low 64.
    ASSERT_EQ(Hex(wide::MultiplyWide(a.lo, b.lo)), Hex(mine(Native{a.lo} * b.lo)));
    ASSERT_EQ(Hex(q.quotient), Hex(mine(x / y)));
    ASSERT_EQ(Hex(a << n), Hex(mine(x << n)));
    ASSERT_EQ(Hex(a >> n), Hex(mine(x >> n)));
    ASSERT_EQ(a < b, x < y);
#endif
  }
}
