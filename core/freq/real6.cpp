#include "core/freq/real6.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace {

// GCC and Clang both have it; __extension__ keeps -Wpedantic quiet.
__extension__ typedef unsigned __int128 Uint128;

constexpr int Bias = 129;
constexpr int MaxExponent = 255;
constexpr std::uint64_t HiddenBit = std::uint64_t{1} << 39;
constexpr std::uint64_t SigLimit = std::uint64_t{1} << 40;

// The working form: value = sig / 2^39 * 2^(exp - 129), sig in [2^39, 2^40)
// unless exp == 0 (the value 0).
struct Unpacked {
  bool negative;
  int exp;
  std::uint64_t sig;
};

Unpacked Unpack(const Real6& x) {
  if (x.bytes[0] == 0) return {false, 0, 0};
  // Written out byte by byte, so that the compiler reads them in one go.
  const auto& b = x.bytes;
  const std::uint64_t fraction = std::uint64_t{b[1]} | std::uint64_t{b[2]} << 8 |
                                 std::uint64_t{b[3]} << 16 | std::uint64_t{b[4]} << 24 |
                                 std::uint64_t{b[5] & 0x7Fu} << 32;
  return {x.IsNegative(), x.bytes[0], fraction | HiddenBit};
}

// exp may lie outside 1..255 here: above is an overflow, below is cut to 0.
Real6 Pack(bool negative, int exp, std::uint64_t sig, const char* operation) {
  Real6 r;
  if (sig == 0 || exp < 1) return r;
  if (exp > MaxExponent) throw Real6Error{205, operation};
  r.bytes[0] = static_cast<std::uint8_t>(exp);
  r.bytes[1] = static_cast<std::uint8_t>(sig);
  r.bytes[2] = static_cast<std::uint8_t>(sig >> 8);
  r.bytes[3] = static_cast<std::uint8_t>(sig >> 16);
  r.bytes[4] = static_cast<std::uint8_t>(sig >> 24);
  r.bytes[5] = static_cast<std::uint8_t>(((sig >> 32) & 0x7F) | (negative ? 0x80 : 0));
  return r;
}

// How far a nonzero value below 2^40 must move up to reach the hidden bit.
int LeadingShift(std::uint64_t sig) { return std::countl_zero(sig) - (64 - 40); }

bool MagnitudeLess(const Unpacked& a, const Unpacked& b) {
  return a.exp != b.exp ? a.exp < b.exp : a.sig < b.sig;
}

// Adds a and b, with b's sign flipped when subtracting. The operand of smaller
// magnitude is lined up by a right shift that simply loses its low bits.
Real6 AddSigned(const Real6& x, const Real6& y, bool subtract, const char* operation) {
  Unpacked a = Unpack(x);
  Unpacked b = Unpack(y);
  if (subtract) b.negative = !b.negative;
  if (b.exp == 0) return Pack(a.negative, a.exp, a.sig, operation);
  if (a.exp == 0) return Pack(b.negative, b.exp, b.sig, operation);
  if (MagnitudeLess(a, b)) std::swap(a, b);

  const int shift = a.exp - b.exp;
  const std::uint64_t aligned = shift >= 40 ? 0 : b.sig >> shift;
  int exp = a.exp;
  std::uint64_t sig;
  if (a.negative == b.negative) {
    sig = a.sig + aligned;
    if (sig >= SigLimit) {
      sig >>= 1;
      ++exp;
    }
  } else {
    sig = a.sig - aligned;
    if (sig == 0) return Real6{};
    const int lead = LeadingShift(sig);
    sig <<= lead;
    exp -= lead;
  }
  return Pack(a.negative, exp, sig, operation);
}

// x as an exact binary fraction: |x| = sig * 2^-shift (shift may be negative).
int BinaryShift(const Unpacked& u) { return Bias + 39 - u.exp; }

// |x| cut to a whole number, or rounded with halves up when round is set.
// Values of 2^63 and more report overflow.
bool WholeMagnitude(const Unpacked& u, bool round, std::uint64_t& result) {
  if (u.exp == 0) {
    result = 0;
    return true;
  }
  const int shift = BinaryShift(u);
  if (shift <= 0) {
    if (-shift >= 24) return false;  // at least 2^63
    result = u.sig << -shift;
    return true;
  }
  if (shift >= 64) {
    result = 0;  // below 2^-24
    return true;
  }
  const std::uint64_t half = round ? std::uint64_t{1} << (shift - 1) : 0;
  result = (u.sig + half) >> shift;
  return true;
}

std::int32_t ToInt32(const Real6& x, bool round, const char* operation) {
  const Unpacked u = Unpack(x);
  std::uint64_t magnitude;
  const std::uint64_t limit = u.negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (!WholeMagnitude(u, round, magnitude) || magnitude > limit) {
    throw Real6Error{207, operation};
  }
  return u.negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
}

std::string DecimalDigits(Uint128 value) {
  char buffer[40];
  int n = 0;
  do {
    buffer[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  std::string text;
  while (n > 0) text += buffer[--n];
  return text;
}

// 10^0 to 10^38, each the one before times 10 in Real6 arithmetic:
// exact to 10^17, cut from there on. 10^39 would overflow.
constexpr int MaxPowerOfTen = 38;

const Real6& PowerOfTen(int k) {
  static const auto table = [] {
    std::array<Real6, MaxPowerOfTen + 1> powers;
    const Real6 ten = Real6FromInt(10);
    powers[0] = Real6FromInt(1);
    for (int i = 1; i <= MaxPowerOfTen; ++i) powers[i] = powers[i - 1] * ten;
    return powers;
  }();
  return table[k];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the whole text against the number syntax and computes it; throws
// Real6Error when the value is too large.
bool ParseNumber(std::string_view text, Real6& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // N gathers the digits while it fits a Real6. A longer run of digits adds
  // nothing at 40 bits: a further whole digit only scales N by 10, and a
  // further decimal is dropped, so a long but representable text still reads.
  const Real6 ten = Real6FromInt(10);
  Real6 whole;
  bool whole_full = false;
  bool any_digit = false;
  int decimals = 0;  // of N's last digit; negative when whole digits were dropped
  const auto take = [&](char digit, bool after_point) {
    any_digit = true;
    if (!whole_full) {
      try {
        whole = whole * ten + Real6FromInt(digit - '0');
        if (after_point) ++decimals;
        return;
      } catch (const Real6Error&) {
        whole_full = true;
      }
    }
    // Far enough down for any overflow to show, and no further.
    if (!after_point && decimals > -1000) --decimals;
  };
  for (; i < text.size() && IsDigit(text[i]); ++i) take(text[i], false);
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) take(text[i], true);
  }
  if (!any_digit) return false;

  int exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i++] == '-';
    }
    if (i == text.size() || !IsDigit(text[i])) return false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      exponent = exponent * 10 + (text[i] - '0');
      if (exponent > 63) return false;
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return false;

  // N / 10^k, or N * 10^-k. The power is taken in steps of at most 10^38 so
  // that a tiny result is still reached (and a huge one still overflows).
  int k = decimals - exponent;
  Real6 result = whole;
  while (k != 0 && !result.IsZero()) {
    const int step = k > 0 ? std::min(k, MaxPowerOfTen) : std::min(-k, MaxPowerOfTen);
    if (k > 0) {
      result = result / PowerOfTen(step);
      k -= step;
    } else {
      result = result * PowerOfTen(step);
      k += step;
    }
  }
  value = negative ? -result : result;
  return true;
}

}  // namespace

Real6 Real6::FromBytes(const std::uint8_t* six) {
  Real6 r;
  for (int i = 0; i < 6; ++i) r.bytes[i] = six[i];
  return r;
}

double ToDouble(const Real6& x) {
  const Unpacked u = Unpack(x);
  if (u.exp == 0) return 0.0;
  const double magnitude = std::ldexp(static_cast<double>(u.sig), u.exp - Bias - 39);
  return u.negative ? -magnitude : magnitude;
}

Real6 Real6FromInt(std::int32_t value) {
  if (value == 0) return Real6{};
  const bool negative = value < 0;
  std::uint64_t sig =
      negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value)) : value;
  const int lead = LeadingShift(sig);
  return Pack(negative, Bias + 39 - lead, sig << lead, "Real6 conversion");
}

Real6 operator+(const Real6& a, const Real6& b) { return AddSigned(a, b, false, "Real6 addition"); }

Real6 operator-(const Real6& a, const Real6& b) {
  return AddSigned(a, b, true, "Real6 subtraction");
}

Real6 operator*(const Real6& a, const Real6& b) {
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  if (x.exp == 0 || y.exp == 0) return Real6{};
  const Uint128 product = static_cast<Uint128>(x.sig) * y.sig;  // in [2^78, 2^80)
  int exp = x.exp + y.exp - Bias;
  std::uint64_t sig;
  if (product >= static_cast<Uint128>(1) << 79) {
    sig = static_cast<std::uint64_t>(product >> 40);
    ++exp;
  } else {
    sig = static_cast<std::uint64_t>(product >> 39);
  }
  return Pack(x.negative != y.negative, exp, sig, "Real6 multiplication");
}

Real6 operator/(const Real6& a, const Real6& b) {
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  if (y.exp == 0) throw Real6Error{200, "Real6 division"};
  if (x.exp == 0) return Real6{};
  // Integer division gives exactly the top 40 bits of the quotient.
  int exp = x.exp - y.exp + Bias;
  int scale = 39;
  if (x.sig < y.sig) {
    scale = 40;
    --exp;
  }
  const std::uint64_t sig =
      static_cast<std::uint64_t>((static_cast<Uint128>(x.sig) << scale) / y.sig);
  return Pack(x.negative != y.negative, exp, sig, "Real6 division");
}

Real6 operator-(const Real6& a) {
  if (a.IsZero()) return Real6{};
  Real6 r = a;
  r.bytes[5] ^= 0x80;
  return r;
}

int Compare(const Real6& a, const Real6& b) {
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  if (x.exp == 0 && y.exp == 0) return 0;
  if (x.exp != 0 && y.exp != 0 && x.negative == y.negative) {
    if (x.exp == y.exp && x.sig == y.sig) return 0;
    const bool less = MagnitudeLess(x, y) != x.negative;
    return less ? -1 : 1;
  }
  // Different signs, or one of them 0: the sign alone decides.
  const int sx = x.exp == 0 ? 0 : (x.negative ? -1 : 1);
  const int sy = y.exp == 0 ? 0 : (y.negative ? -1 : 1);
  return sx < sy ? -1 : 1;
}

Real6 Int(const Real6& x) {
  Unpacked u = Unpack(x);
  const int shift = BinaryShift(u);
  if (u.exp == 0 || shift >= 40) return Real6{};  // |x| < 1
  if (shift > 0) u.sig &= ~((std::uint64_t{1} << shift) - 1);
  return Pack(u.negative, u.exp, u.sig, "Real6 Int");
}

Real6 Frac(const Real6& x) { return x - Int(x); }

std::int32_t Round(const Real6& x) { return ToInt32(x, true, "Real6 Round"); }

std::int32_t Trunc(const Real6& x) { return ToInt32(x, false, "Real6 Trunc"); }

std::string FormatFreq(const Real6& value) {
  const Unpacked u = Unpack(value);
  Uint128 whole = 0;
  std::uint64_t decimals = 0;  // ten-thousandths, 0 to 9999
  if (u.exp != 0) {
    const int shift = BinaryShift(u);
    if (shift <= 0) {
      whole = static_cast<Uint128>(u.sig) << -shift;  // below 2^127
    } else {
      const std::uint64_t fraction =
          shift >= 64 ? u.sig : u.sig & ((std::uint64_t{1} << shift) - 1);
      whole = shift >= 64 ? 0 : u.sig >> shift;
      // fraction / 2^shift in ten-thousandths, half up: below 2^-55 it is
      // under half a unit, as 2 * 10^4 * fraction < 2^55.
      if (shift < 55) {
        const Uint128 scaled = static_cast<Uint128>(fraction) * 20000 + (Uint128{1} << shift);
        decimals = static_cast<std::uint64_t>(scaled >> (shift + 1));
      }
      if (decimals == 10000) {
        decimals = 0;
        ++whole;
      }
    }
  }

  std::string text;
  if (u.negative) text += '-';
  text += DecimalDigits(whole);
  text += '.';
  const std::string tail = DecimalDigits(decimals);
  text.append(4 - tail.size(), '0');
  text += tail;
  if (text.size() < 8) text.insert(0, 8 - text.size(), ' ');
  return text;
}

Real6 ParseFreq(std::string_view text) {
  Real6 value;
  TryParseReal(text, value);
  return value;
}

bool TryParseReal(std::string_view text, Real6& value) {
  value = Real6{};
  try {
    Real6 parsed;
    if (!ParseNumber(text, parsed)) return false;
    value = parsed;
    return true;
  } catch (const Real6Error&) {
    return false;
  }
}
