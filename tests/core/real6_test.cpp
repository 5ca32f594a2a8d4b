/*
 * Checks the arithmetic, comparison, rounding, formatting and parsing of six-byte reals, mostly
 * byte for byte. Tables hold operands as hex text, which Hex turns into a Real6 and ToHex turns
 * back, so a difference in the last bit shows. Byte 0 is the exponent with a bias of 129; the
 * other five hold 39 fraction bits, lowest byte first, with the sign in the top bit of byte 5.
 * Failures arrive as Real6Error with a code, which several tests catch and turn into a value to
 * compare. The loops over random values use fixed seeds, so a failure comes back on each run.
 */
#include "core/freq/real6.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "real6_kinds.h"

namespace {

// An exponent byte of 0 means the value 0 whatever the other bytes hold, but a result of 0 must
// come out in this form, as the tests compare bytes.
constexpr const char* Zero = "00 00 00 00 00 00";
// 1 is 2^(129 - 129) with an empty fraction, as the leading 1 of the mantissa is not stored.
constexpr const char* One = "81 00 00 00 00 00";
constexpr const char* Largest = "FF FF FF FF FF 7F";   // (2 - 2^-39) * 2^126
constexpr const char* Smallest = "01 00 00 00 00 00";  // 2^-128
// Byte 5 has the sign bit set as well, so code that looked at the sign before the exponent would
// take this for a negative value.
constexpr const char* JunkZero = "00 12 34 56 78 9A";  // exponent 0: the value 0

}  // namespace

// Whole numbers convert exactly, the extremes of the 32-bit range included.
TEST(Real6FromInt, GivesTheExactBytes) {
  // 68 is 1.0625 * 2^6: the exponent byte is 129 + 6 = 87 hex, and the fraction 0.0625 * 128 = 8
  // goes into byte 5. A negative number only adds 80 hex there. INT32_MIN has the magnitude 2^31,
  // one more than a positive int32_t can hold.
  const struct {
    std::int32_t value;
    const char* hex;
  } cases[] = {
      {0, Zero},
      {1, One},
      {-1, "81 00 00 00 00 80"},
      {68, "87 00 00 00 00 08"},
      {440, "89 00 00 00 00 5C"},
      {1000, "8A 00 00 00 00 7A"},
      {INT32_MAX, "9F 00 FE FF FF 7F"},
      {INT32_MIN, "A0 00 00 00 00 80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHex(Real6FromInt(c.value)), c.hex) << c.value;
  }
}

// Every magnitude of the 32-bit range, and differences that move up by every
// shift from 0 to 30 bits when they are renormalised: all of them exact.
TEST(Real6FromInt, EveryMagnitudeAndRenormalisingShift) {
  for (int k = 0; k <= 30; ++k) {
    SCOPED_TRACE(k);
    const std::int32_t power = std::int32_t{1} << k;
    for (const std::int32_t value : {power, power + 1, -power, -(power + 1), power - 1}) {
      EXPECT_EQ(ToDouble(Real6FromInt(value)), static_cast<double>(value)) << value;
      if (value != 0) {
        EXPECT_EQ(Trunc(Real6FromInt(value)), value);
      }
    }
    // INT32_MAX lies just below 2^31, so the difference 2^k moves up by 30 - k bits: none for k =
    // 30, and 30 for k = 0, where only the lowest bit is left.
    const Real6 difference = Real6FromInt(INT32_MAX) - Real6FromInt(INT32_MAX - power);
    EXPECT_EQ(ToDouble(difference), static_cast<double>(power));
  }
}

// Each result is compared byte for byte, so a zero must come out as six
// zero bytes and a cut must not have been rounded.
TEST(Real6Arithmetic, CutsToFortyBits) {
  // The cut makes 1/3 too small by 2/3 of its last place, which is 2^-41. Three times that error
  // is 2^-40, so 3 * (1/3) is exactly 1 - 2^-40, the largest value below 1. In the case that drops
  // a bit, the sum 2 + 2^-39 has the exponent 1, whose last place is 2^-38, so the 2^-39 is lost.
  const struct {
    const char* what;
    char op;
    const char* a;
    const char* b;
    // A result too small for the format is 0 and no error: 1.5 * 2^-128 - 2^-128 = 2^-129 has no
    // exponent byte left.
    const char* expected;
  } cases[] = {
      {"1 / 2", '/', One, "82 00 00 00 00 00", "80 00 00 00 00 00"},
      {"1 / 3 cut, not rounded to AB", '/', One, "82 00 00 00 00 40", "7F AA AA AA AA 2A"},
      {"125 / 10^4", '/', "87 00 00 00 00 7A", "8E 00 00 00 40 1C", "7A CC CC CC CC 4C"},
      {"-6 / -2", '/', "83 00 00 00 00 C0", "82 00 00 00 00 80", "82 00 00 00 00 40"},
      {"3 * (1/3) stays below 1", '*', "82 00 00 00 00 40", "7F AA AA AA AA 2A",
       "80 FF FF FF FF 7F"},
      {"-1 * 3", '*', "81 00 00 00 00 80", "82 00 00 00 00 40", "82 00 00 00 00 C0"},
      {"1.5 + 1.5 carries", '+', "81 00 00 00 00 40", "81 00 00 00 00 40", "82 00 00 00 00 40"},
      {"carry drops the last bit", '+', "81 01 00 00 00 00", One, "82 00 00 00 00 00"},
      {"1 + 2^-39 is exact", '+', One, "5A 00 00 00 00 00", "81 01 00 00 00 00"},
      {"1 + -3", '+', One, "82 00 00 00 00 C0", "82 00 00 00 00 80"},
      {"1 - 3", '-', One, "82 00 00 00 00 40", "82 00 00 00 00 80"},
      {"exponents 40 apart: no effect", '-', One, "59 00 00 00 00 00", One},
      // 1.5 * 2^-39 lined up with 1 loses its half bit before the subtraction,
      // so this is 1 - 2^-39 and not the cut of the exact 1 - 3 * 2^-40 (FD).
      {"shifted-out bits dropped first", '-', One, "5A 00 00 00 00 40", "80 FE FF FF FF 7F"},
      {"close values renormalise", '-', "81 01 00 00 00 00", One, "5A 00 00 00 00 00"},
      {"x - x", '-', "88 33 33 33 83 11", "88 33 33 33 83 11", Zero},
      {"-x - -x gives no negative 0", '-', "88 33 33 33 83 91", "88 33 33 33 83 91", Zero},
      {"x + -x", '+', Largest, "FF FF FF FF FF FF", Zero},
      {"renormalising below 2^-128", '-', "01 00 00 00 00 40", Smallest, Zero},
      {"product below 2^-128", '*', Smallest, "80 00 00 00 00 00", Zero},
      {"quotient below 2^-128", '/', Smallest, "82 00 00 00 00 00", Zero},
      {"0 / x", '/', Zero, "83 00 00 00 00 C0", Zero},
      {"any exponent-0 bytes add as 0", '+', JunkZero, One, One},
      {"times exponent-0 bytes", '*', "83 00 00 00 00 C0", JunkZero, Zero},
      {"exponent-0 bytes minus exponent-0 bytes", '-', JunkZero, "00 FF FF FF FF FF", Zero},
      {"largest - smallest: no effect", '-', Largest, Smallest, Largest},
  };
  for (const auto& c : cases) {
    const Real6 a = Hex(c.a);
    const Real6 b = Hex(c.b);
    Real6 r;
    switch (c.op) {
      case '+':
        r = a + b;
        break;
      case '-':
        r = a - b;
        break;
      case '*':
        r = a * b;
        break;
      default:
        r = a / b;
        break;
    }
    EXPECT_EQ(ToHex(r), c.expected) << c.what;
  }
}

// Dividing by a power of two and multiplying by its reciprocal are both
// exact, by two ways through the code: the same bytes, or the same error.
TEST(Real6Arithmetic, PowersOfTwoDivideAsTheyMultiply) {
  std::mt19937 random(64128);
  // Turns a result or an error code into one string, so that both ways can be compared even where
  // they throw.
  const auto outcome = [](const std::function<Real6()>& f) {
    try {
      return ToHex(f());
    } catch (const Real6Error& e) {
      return std::string("error ") + std::to_string(e.code);
    }
  };
  for (int i = 0; i < 20000; ++i) {
    Real6 x;
    for (auto& b : x.bytes) b = static_cast<std::uint8_t>(random());
    // k runs from -60 to 60, so 129 + k and 129 - k stay between 69 and 189: neither is 0, which
    // would mean the value 0, and neither leaves the byte. For k = 3 they are 84 and 7E hex, the
    // values 8 and 1/8.
    const int k = static_cast<int>(random() % 121) - 60;
    const bool negative = i % 3 == 0;
    // Only the exponent byte and, below, the sign are written, so the other bytes must be zero
    // from Real6's own initialisation, or these are no powers of two.
    Real6 power, reciprocal;
    power.bytes[0] = static_cast<std::uint8_t>(129 + k);
    reciprocal.bytes[0] = static_cast<std::uint8_t>(129 - k);
    if (negative) {
      power.bytes[5] = 0x80;
      reciprocal.bytes[5] = 0x80;
    }
    EXPECT_EQ(outcome([&] { return x / power; }), outcome([&] { return x * reciprocal; }))
        << ToHex(x) << " k " << k;
  }
}

// The sign is a bit of its own, so flipping it in six zero bytes would give 00 00 00 00 00 80, a
// second form of 0 that a comparison of bytes would take for a different value.
TEST(Real6Arithmetic, NegationNeverMakesANegativeZero) {
  EXPECT_EQ(ToHex(-Hex(One)), "81 00 00 00 00 80");
  EXPECT_EQ(ToHex(-Hex("81 00 00 00 00 80")), One);
  EXPECT_EQ(ToHex(-Hex(Zero)), Zero);
  EXPECT_EQ(ToHex(-Hex(JunkZero)), Zero);
}

// Overflow and division by zero raise the run-time error codes.
TEST(Real6Arithmetic, FailuresRaiseTheirErrorCode) {
  // The code is 205 for a result above the range and 200 for a divisor of 0. Largest / 0.5 would
  // need an exponent byte of 256, one above the last. 0 / 0 raises 200 although 0 / x is 0, so the
  // divisor has to be looked at first.
  const struct {
    const char* what;
    char op;
    const char* a;
    const char* b;
    int code;
  } cases[] = {
      {"largest + largest", '+', Largest, Largest, 205},
      {"largest - -largest", '-', Largest, "FF FF FF FF FF FF", 205},
      {"largest * 2", '*', Largest, "82 00 00 00 00 00", 205},
      {"largest / 0.5", '/', Largest, "80 00 00 00 00 00", 205},
      {"largest / smallest", '/', Largest, Smallest, 205},
      {"1 / 0", '/', One, Zero, 200},
      {"0 / 0", '/', Zero, Zero, 200},
      {"1 / exponent-0 bytes", '/', One, JunkZero, 200},
  };
  for (const auto& c : cases) {
    const Real6 a = Hex(c.a);
    const Real6 b = Hex(c.b);
    try {
      switch (c.op) {
        case '+':
          (void)(a + b);
          break;
        case '-':
          (void)(a - b);
          break;
        case '*':
          (void)(a * b);
          break;
        default:
          (void)(a / b);
          break;
      }
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Real6Error& e) {
      EXPECT_EQ(e.code, c.code) << c.what;
      EXPECT_NE(e.operation, nullptr);
    }
  }
}

TEST(Real6Compare, IsByValue) {
  // The expected number is the sign of a - b. With two negative values the order of the magnitudes
  // turns round: 82 is the greater exponent, but it makes the smaller value.
  const struct {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {One, One, 0},
      {One, "82 00 00 00 00 00", -1},
      {"82 00 00 00 00 00", One, 1},
      {"81 01 00 00 00 00", One, 1},                  // same exponent, fraction decides
      {"81 00 00 00 00 80", "82 00 00 00 00 80", 1},  // -1 > -2
      {"81 00 00 00 00 80", One, -1},
      {"81 00 00 00 00 80", Zero, -1},
      {Smallest, Zero, 1},
      {"00 12 34 56 78 1A", Zero, 0},  // sign clear, other bytes anything
      {JunkZero, Zero, 0},             // the sign bit of a 0 does not count either
      {JunkZero, "00 FF FF FF FF 7F", 0},
      {JunkZero, "81 00 00 00 00 80", 1},
      {Largest, "FF FF FF FF FF FF", 1},
  };
  for (const auto& c : cases) {
    const Real6 a = Hex(c.a);
    const Real6 b = Hex(c.b);
    EXPECT_EQ(Compare(a, b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(Compare(b, a), -c.expected) << c.b << " vs " << c.a;
  }
  EXPECT_TRUE(Hex(One) < Hex("82 00 00 00 00 00"));
  EXPECT_TRUE(Hex(JunkZero) == Hex(Zero));
  EXPECT_TRUE(Hex(One) >= Hex(One));
}

TEST(Real6Whole, IntAndFrac) {
  // Both parts go toward zero and keep the sign of x, so -2.75 gives -2 and -0.75. Taking 2 from
  // 2.7 moves the rest up by two bits with zeros coming in from below: the lowest byte is 30,
  // where a directly cut 0.7 has 33. From 2^39 on no bit is worth less than 1, so the fraction is
  // 0.
  const struct {
    const char* what;
    const char* x;
    const char* int_part;
    const char* frac_part;
  } cases[] = {
      {"2.75", "82 00 00 00 00 30", "82 00 00 00 00 00", "80 00 00 00 00 40"},
      {"-2.75", "82 00 00 00 00 B0", "82 00 00 00 00 80", "80 00 00 00 00 C0"},
      {"0.4", "7F CC CC CC CC 4C", Zero, "7F CC CC CC CC 4C"},
      {"-5 has no negative 0 fraction", "83 00 00 00 00 A0", "83 00 00 00 00 A0", Zero},
      {"1", One, One, Zero},
      {"2.7: the fraction keeps 2.7's low bits", "82 CC CC CC CC 2C", "82 00 00 00 00 00",
       "80 30 33 33 33 33"},
      {"2^39 + 1 needs all 40 bits", "A8 01 00 00 00 00", "A8 01 00 00 00 00", Zero},
      {"largest is whole", Largest, Largest, Zero},
      {"exponent-0 bytes", JunkZero, Zero, Zero},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHex(Int(Hex(c.x))), c.int_part) << c.what;
    EXPECT_EQ(ToHex(Frac(Hex(c.x))), c.frac_part) << c.what;
  }
}

TEST(Real6Whole, RoundAndTrunc) {
  // INT64_MIN cannot come from a function that returns int32_t, so it can stand for an error in
  // the same column as the results.
  constexpr std::int64_t OutOfRange = INT64_MIN;
  // 2^31 - 0.5 tells the two apart: Trunc drops the half and gives 2^31 - 1, while Round goes away
  // from zero to 2^31, one too many. On the negative side -2^31 itself still fits, so Trunc takes
  // -2^31 - 0.5 but not -2^31 - 1.
  const struct {
    const char* what;
    const char* x;
    std::int64_t round;
    std::int64_t trunc;
  } cases[] = {
      {"2.7", "82 CC CC CC CC 2C", 3, 2},
      {"-2.7", "82 CC CC CC CC AC", -3, -2},
      {"0.4", "7F CC CC CC CC 4C", 0, 0},
      {"2.5 away from zero", "82 00 00 00 00 20", 3, 2},
      {"-2.5 away from zero", "82 00 00 00 00 A0", -3, -2},
      {"0.5", "80 00 00 00 00 00", 1, 0},
      {"-0.5", "80 00 00 00 00 80", -1, 0},
      {"1/3", "7F AA AA AA AA 2A", 0, 0},
      {"smallest", Smallest, 0, 0},
      {"exponent-0 bytes", JunkZero, 0, 0},
      {"2^31 - 1", "9F 00 FE FF FF 7F", INT32_MAX, INT32_MAX},
      {"2^31 - 0.5 rounds out of range", "9F 00 FF FF FF 7F", OutOfRange, INT32_MAX},
      {"-2^31", "A0 00 00 00 00 80", INT32_MIN, INT32_MIN},
      {"-2^31 - 0.5 rounds out of range", "A0 80 00 00 00 80", OutOfRange, INT32_MIN},
      {"2^31", "A0 00 00 00 00 00", OutOfRange, OutOfRange},
      {"-2^31 - 1", "A0 00 01 00 00 80", OutOfRange, OutOfRange},
      {"largest", Largest, OutOfRange, OutOfRange},
      {"-largest", "FF FF FF FF FF FF", OutOfRange, OutOfRange},
  };
  // Widens the result to 64 bits to leave room for OutOfRange, and checks that the error carries
  // the code 207.
  const auto result = [](const std::function<std::int32_t()>& f) -> std::int64_t {
    try {
      return f();
    } catch (const Real6Error& e) {
      EXPECT_EQ(e.code, 207);
      return OutOfRange;
    }
  };
  for (const auto& c : cases) {
    const Real6 x = Hex(c.x);
    EXPECT_EQ(result([&] { return Round(x); }), c.round) << c.what;
    EXPECT_EQ(result([&] { return Trunc(x); }), c.trunc) << c.what;
  }
}

// The rounding is decided on the exact binary value, so the cut below a
// decimal half rounds down while an exact binary half rounds up.
TEST(FormatFreq, FourDecimalsRightAligned) {
  // The text is padded with blanks to 8 characters, and a longer number keeps all its digits. 1/32
  // = 0.03125 is exact in binary, a true half, and gives 0.0313; 0.00005 is stored slightly too
  // small and gives 0.0000. 1 - 2^-15, about 0.99997, rounds up across the point to 1.0000.
  const struct {
    const char* what;
    const char* x;
    const char* text;
  } cases[] = {
      {"0", Zero, "  0.0000"},
      {"exponent-0 bytes with the sign bit", JunkZero, "  0.0000"},
      {"70.125", "87 00 00 00 40 0C", " 70.1250"},
      {"145.5125 as parsed, a hair below", "88 33 33 33 83 11", "145.5125"},
      {"1234.5 is not cut", "8B 00 00 00 50 1A", "1234.5000"},
      {"-1234.5", "8B 00 00 00 50 9A", "-1234.5000"},
      {"-0.0125", "7A CC CC CC CC CC", " -0.0125"},
      {"1/32: an exact half rounds up", "7C 00 00 00 00 00", "  0.0313"},
      {"-1/32: up in magnitude", "7C 00 00 00 00 80", " -0.0313"},
      {"1/64", "7B 00 00 00 00 00", "  0.0156"},
      {"2^-14", "73 00 00 00 00 00", "  0.0001"},
      {"0.00005 cut lies below the half", "72 E2 58 17 B7 51", "  0.0000"},
      {"0.00015 cut", "74 A9 82 51 49 1D", "  0.0001"},
      {"1 - 2^-15 carries into the whole part", "80 00 00 00 FE 7F", "  1.0000"},
      {"9999.99995 cut", "8E E4 F2 FF 3F 1C", "9999.9999"},
      {"12345678", "98 00 00 4E 61 3C", "12345678.0000"},
      {"2^39", "A8 00 00 00 00 00", "549755813888.0000"},
      // A negative value keeps its sign even where it rounds to 0.
      {"-0.00001", "70 1B 47 AC C5 A7", " -0.0000"},
      {"-smallest", "01 00 00 00 00 80", " -0.0000"},
      {"smallest", Smallest, "  0.0000"},
      {"largest, every digit", Largest, "170141183460314489226776631181521715200.0000"},
      {"-largest", "FF FF FF FF FF FF", "-170141183460314489226776631181521715200.0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFreq(Hex(c.x)), c.text) << c.what;
  }
}

// TryParseReal tells "not a number" apart; ParseFreq gives 0 for it.
TEST(ParseFreq, WholeTextMustBeOneNumber) {
  // The smallest value 2^-128 is about 2.94e-39, so 3e-39 still fits, while 1e-39 becomes 0 but
  // counts as a number. At the other end 1.7e38 lies just under the largest, about 1.7014e38, and
  // 1.71e38 is refused. An exponent is judged by its value and not its length: 1e-0000000063
  // passes and 1e-64 does not.
  const struct {
    const char* text;
    bool ok;
    const char* hex;
  } cases[] = {
      {"0.0125", true, "7A CC CC CC CC 4C"},  // cut: the nearest would end in CD
      {"145.5125", true, "88 33 33 33 83 11"},
      {" 70.1250", true, "87 00 00 00 40 0C"},
      {"   70.0", true, "87 00 00 00 00 0C"},
      {"1e3", true, "8A 00 00 00 00 7A"},
      {"1E-2", true, "7A 70 3D 0A D7 23"},
      {"1E+02", true, "87 00 00 00 00 48"},
      {"+5", true, "83 00 00 00 00 20"},
      {"-0.0125", true, "7A CC CC CC CC CC"},
      {"5.", true, "83 00 00 00 00 20"},
      {".5", true, "80 00 00 00 00 00"},
      {"007", true, "83 00 00 00 00 60"},
      {"-0", true, Zero},  // no negative 0
      {"99999999", true, "9B 00 E0 1F BC 3E"},
      {"123456789012345", true, "AF BD 1B 0C 91 60"},        // cut beyond 12 digits
      {"0.1234567890123456789", true, "7D 35 BA E9 D6 7C"},  // 10^19 is cut too
      {"1e38", true, "FF AE 50 99 76 16"},
      {"1.7e38", true, "FF 5C 3C 9E C9 7F"},
      {"3e-39", true, "01 04 28 1E AB 02"},
      {"1e-39", true, Zero},  // too small: 0
      {"1e-63", true, Zero},
      {"1e-0000000063", true, Zero},
      {"1000000000000000000000000000000e-45", true, "4F 3C F7 7C 1D 10"},
      {"70.125 ", false, Zero},
      {"", false, Zero},
      {"   ", false, Zero},
      {"=", false, Zero},
      {"1.2.3", false, Zero},
      {".", false, Zero},
      {"-", false, Zero},
      {"+", false, Zero},
      {"+-1", false, Zero},
      {"- 1", false, Zero},
      {"\t1", false, Zero},  // only blanks are skipped
      {"70,125", false, Zero},
      {"1e", false, Zero},
      {"1e+", false, Zero},
      {"e5", false, Zero},
      {".e5", false, Zero},
      {"1e64", false, Zero},  // exponent above 63
      {"1e-64", false, Zero},
      {"2e38", false, Zero},  // too large
      {"1.71e38", false, Zero},
      {"1e63", false, Zero},
      // Digits beyond what N can hold: whole ones scale, decimals are dropped.
      {"0.1234567890123456789012345678901234567890", true, "7D 34 BA E9 D6 7C"},
      {"1000000000000000000000000000000000000000e-2", true, "FB B0 1A C2 BD 70"},
      {"000000000000000000000000000000000000000000000001", true, One},
      {"200000000000000000000000000000000000000", false, Zero},
  };
  for (const auto& c : cases) {
    // Starts as 1, so that a refused text that left the value alone would be seen: the 0 has to be
    // written.
    Real6 value = Hex("81 00 00 00 00 00");
    EXPECT_EQ(TryParseReal(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(ToHex(value), c.hex) << '"' << c.text << '"';
    EXPECT_EQ(ToHex(ParseFreq(c.text)), c.hex) << '"' << c.text << '"';
  }
}

// A value read back from its own text is the value rounded to 4 decimals:
// 6-decimal texts (no exact halves) go through FormatFreq and ParseFreq.
TEST(ParseFreq, ReadsBackFormatFreqRoundedToFourDecimals) {
  EXPECT_EQ(FormatFreq(ParseFreq("145.51249")), "145.5125");
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 2000; ++i) {
    std::uint64_t micro = random() % 10'000'000'000ULL;  // up to 10000 MHz
    // A decimal half such as 0.00005 may have no exact binary form and is then cut to below the
    // half, so FormatFreq would round it down while units rounds it up. One millionth more clears
    // the half: just under 10000 the last place is 2^-26, about 0.000000015, far less than that.
    if (micro % 100 == 50) ++micro;
    // "-0.000000" would be read as plain 0 and lose the sign that expected_text has, so 0 stays
    // positive.
    const bool negative = i % 5 == 0 && micro != 0;
    // Worked out in integers, apart from Real6: 145512490 + 50 = 145512540, and divided by 100
    // that is 1455125, printed as 145.5125.
    const std::uint64_t units = (micro + 50) / 100;  // ten-thousandths, halves up
    const std::string sign = negative ? "-" : "";
    char six[40];
    char four[40];
    std::snprintf(six, sizeof six, "%s%llu.%06llu", sign.c_str(),
                  static_cast<unsigned long long>(micro / 1'000'000),
                  static_cast<unsigned long long>(micro % 1'000'000));
    std::snprintf(four, sizeof four, "%s%llu.%04llu", sign.c_str(),
                  static_cast<unsigned long long>(units / 10'000),
                  static_cast<unsigned long long>(units % 10'000));
    std::string expected_text = four;  // "-0.0000" too: a negative value keeps its sign
    if (expected_text.size() < 8) expected_text.insert(0, 8 - expected_text.size(), ' ');

    const Real6 x = ParseFreq(six);
    const std::string text = FormatFreq(x);
    ASSERT_EQ(text, expected_text) << six;
    ASSERT_EQ(ToHex(ParseFreq(text)), ToHex(ParseFreq(four))) << six;
  }
}

// Any six bytes are some value: every operation gives a Real6 (0 always as
// six zero bytes) or raises one of the codes it may raise, and nothing else.
TEST(Real6Property, AnyBytesGiveAValueOrAKnownError) {
  std::mt19937 random(4242);
  const auto random_real = [&] {
    Real6 r;
    for (auto& b : r.bytes) b = static_cast<std::uint8_t>(random());
    return r;
  };
  // An exponent byte of 0 is accepted only with five zero bytes after it, so that 0 has a single
  // form.
  const auto well_formed = [](const Real6& r) { return r.bytes[0] != 0 || ToHex(r) == Zero; };
  // Returns the code raised, or 0.
  const auto code_of = [&](const std::function<Real6()>& f) {
    try {
      const Real6 r = f();
      EXPECT_TRUE(well_formed(r)) << ToHex(r);
      return 0;
    } catch (const Real6Error& e) {
      EXPECT_NE(e.operation, nullptr);
      return e.code;
    }
  };
  const auto code_of_int = [](const std::function<std::int32_t()>& f) {
    try {
      (void)f();
      return 0;
    } catch (const Real6Error& e) {
      return e.code;
    }
  };

  for (int i = 0; i < 5000; ++i) {
    const Real6 a = random_real();
    // Two random exponents are 40 or more apart in about seven of ten pairs, and then the smaller
    // value has no effect on the sum. Every second b therefore gets a's exponent moved by -3 to 3.
    // The cast wraps it, so FF + 1 becomes 00, an operand of 0.
    Real6 b = random_real();
    // Nearby exponents too, where the alignment and renormalising happen.
    if (i % 2) b.bytes[0] = static_cast<std::uint8_t>(a.bytes[0] + (i % 7) - 3);
    const std::string where = ToHex(a) + " , " + ToHex(b);

    for (const int code : {code_of([&] { return a + b; }), code_of([&] { return a - b; }),
                           code_of([&] { return a * b; })}) {
      EXPECT_TRUE(code == 0 || code == 205) << where << " code " << code;
    }
    const int division = code_of([&] { return a / b; });
    EXPECT_TRUE(division == 0 || division == 205 || (division == 200 && b.IsZero())) << where;
    EXPECT_EQ(code_of([&] { return -a; }), 0) << where;
    EXPECT_EQ(code_of([&] { return Int(a); }), 0) << where;
    EXPECT_EQ(code_of([&] { return Frac(a); }), 0) << where;
    for (const int code :
         {code_of_int([&] { return Round(a); }), code_of_int([&] { return Trunc(a); })}) {
      EXPECT_TRUE(code == 0 || code == 207) << where << " code " << code;
    }
    // The format has nothing like a NaN: any two byte patterns are ordered, so swapping them flips
    // the sign and a value equals itself.
    EXPECT_EQ(Compare(a, b), -Compare(b, a)) << where;
    EXPECT_EQ(Compare(a, a), 0) << where;

    // The text only has to be readable, as four decimals cannot hold every value: 2^-128 is
    // written as 0.0000 and comes back as 0.
    const std::string text = FormatFreq(a);
    EXPECT_GE(text.size(), 8u) << where;
    Real6 back;
    EXPECT_TRUE(TryParseReal(text, back)) << where << " " << text;
  }
}

// Texts made of number characters in any order never make ParseFreq fail.
TEST(Real6Property, ParseFreqTakesAnyText) {
  std::mt19937 random(777);
  const std::string alphabet = "0123456789.+-eE ";
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 48);
    for (int j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
    Real6 value;
    const bool ok = TryParseReal(text, value);
    EXPECT_TRUE(value.bytes[0] != 0 || ToHex(value) == Zero) << text;
    if (!ok) {
      EXPECT_EQ(ToHex(value), Zero) << text;
    }
    // ParseFreq returns no sign of a refusal, so its result must be the value that TryParseReal
    // leaves, which is 0 for a refused text.
    EXPECT_EQ(ToHex(ParseFreq(text)), ToHex(value)) << text;
  }
}
