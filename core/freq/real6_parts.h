// Real6 arithmetic on a value taken apart: sign, exponent and the 40-bit
// significand. The operators of real6.h are these, packed into six bytes
// after each step; a computation of many steps (the synthesizer words) keeps
// its values apart in between and gets the same bits. Each result is what
// packing it would leave: 0 below the smallest exponent, error 205 above the
// largest.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "core/freq/real6.h"
#include "core/freq/uint128.h"

namespace real6 {

using wide::Uint128;

inline constexpr int Bias = 129;
inline constexpr int MaxExponent = 255;
inline constexpr std::uint64_t HiddenBit = std::uint64_t{1} << 39;
inline constexpr std::uint64_t SigLimit = std::uint64_t{1} << 40;

// value = sig / 2^39 * 2^(exp - 129), sig in [2^39, 2^40); the value 0 is
// exp 0, sig 0, not negative.
struct Parts {
  bool negative;
  int exp;
  std::uint64_t sig;
};

constexpr Parts Apart(const Real6& x) {
  if (x.bytes[0] == 0) return {false, 0, 0};
  const auto& b = x.bytes;
  const std::uint64_t fraction = std::uint64_t{b[1]} | std::uint64_t{b[2]} << 8 |
                                 std::uint64_t{b[3]} << 16 | std::uint64_t{b[4]} << 24 |
                                 std::uint64_t{b[5] & 0x7Fu} << 32;
  return {(b[5] & 0x80) != 0, b[0], fraction | HiddenBit};
}

inline Real6 Packed(const Parts& p) {
  Real6 r;
  if (p.exp == 0) return r;
  r.bytes[0] = static_cast<std::uint8_t>(p.exp);
  r.bytes[1] = static_cast<std::uint8_t>(p.sig);
  r.bytes[2] = static_cast<std::uint8_t>(p.sig >> 8);
  r.bytes[3] = static_cast<std::uint8_t>(p.sig >> 16);
  r.bytes[4] = static_cast<std::uint8_t>(p.sig >> 24);
  r.bytes[5] = static_cast<std::uint8_t>(((p.sig >> 32) & 0x7F) | (p.negative ? 0x80 : 0));
  return r;
}

// exp may lie outside 1..255 here: above is an overflow, below is cut to 0.
inline Parts Normalised(bool negative, int exp, std::uint64_t sig, const char* operation) {
  if (sig == 0 || exp < 1) return {false, 0, 0};
  if (exp > MaxExponent) throw Real6Error{205, operation};
  return {negative, exp, sig};
}

// How far a nonzero value below 2^40 must move up to reach the hidden bit.
inline int LeadingShift(std::uint64_t sig) { return std::countl_zero(sig) - (64 - 40); }

inline bool MagnitudeLess(const Parts& a, const Parts& b) {
  return a.exp != b.exp ? a.exp < b.exp : a.sig < b.sig;
}

// Exact for every 32-bit value.
inline Parts FromInt(std::int32_t value) {
  if (value == 0) return {false, 0, 0};
  const bool negative = value < 0;
  const std::uint64_t sig =
      negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(value)) : value;
  const int lead = LeadingShift(sig);
  return Normalised(negative, Bias + 39 - lead, sig << lead, "Real6 conversion");
}

// a + b, or a - b when subtracting. The operand of smaller magnitude is lined
// up by a right shift that simply loses its low bits.
inline Parts AddSigned(Parts a, Parts b, bool subtract, const char* operation) {
  if (subtract) b.negative = !b.negative;
  if (b.exp == 0) return a;
  if (a.exp == 0) return b;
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
    if (sig == 0) return {false, 0, 0};
    const int lead = LeadingShift(sig);
    sig <<= lead;
    exp -= lead;
  }
  return Normalised(a.negative, exp, sig, operation);
}

inline Parts Add(const Parts& a, const Parts& b) {
  return AddSigned(a, b, false, "Real6 addition");
}
inline Parts Sub(const Parts& a, const Parts& b) {
  return AddSigned(a, b, true, "Real6 subtraction");
}

inline Parts Mul(const Parts& x, const Parts& y) {
  if (x.exp == 0 || y.exp == 0) return {false, 0, 0};
  const Uint128 product = wide::MultiplyWide(x.sig, y.sig);  // in [2^78, 2^80)
  int exp = x.exp + y.exp - Bias;
  std::uint64_t sig;
  if (product >= Uint128{1} << 79) {
    sig = static_cast<std::uint64_t>(product >> 40);
    ++exp;
  } else {
    sig = static_cast<std::uint64_t>(product >> 39);
  }
  return Normalised(x.negative != y.negative, exp, sig, "Real6 multiplication");
}

inline Parts Div(const Parts& x, const Parts& y) {
  if (y.exp == 0) throw Real6Error{200, "Real6 division"};
  if (x.exp == 0) return {false, 0, 0};
  int exp = x.exp - y.exp + Bias;
  // By a power of two (the moduli 64 and 128, the 2 of the reference
  // divider) only the exponent moves: x's significand is the quotient's.
  if (y.sig == HiddenBit) return Normalised(x.negative != y.negative, exp, x.sig, "Real6 division");
  // Integer division gives exactly the top 40 bits of the quotient.
  int scale = 39;
  if (x.sig < y.sig) {
    scale = 40;
    --exp;
  }
  // x.sig * 2^scale / y.sig in two steps that each fit a word, as both
  // significands are below 2^40: first x.sig * 2^20, then the rest.
  const std::uint64_t head = x.sig << 20;
  const int tail = scale - 20;
  const std::uint64_t sig = (head / y.sig << tail) + ((head % y.sig) << tail) / y.sig;
  return Normalised(x.negative != y.negative, exp, sig, "Real6 division");
}

// -1, 0, 1, by value.
inline int Compare(const Parts& x, const Parts& y) {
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

// x as an exact binary fraction: |x| = sig * 2^-shift (shift may be negative).
inline int BinaryShift(const Parts& u) { return Bias + 39 - u.exp; }

// The fraction dropped, toward zero.
inline Parts Whole(Parts u) {
  const int shift = BinaryShift(u);
  if (u.exp == 0 || shift >= 40) return {false, 0, 0};  // |x| < 1
  if (shift > 0) u.sig &= ~((std::uint64_t{1} << shift) - 1);
  return u;
}

inline Parts Fraction(const Parts& x) { return Sub(x, Whole(x)); }

// |x| cut to a whole number, or rounded with halves up when round is set.
// Values of 2^63 and more report overflow.
inline bool WholeMagnitude(const Parts& u, bool round, std::uint64_t& result) {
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

inline std::int32_t ToInt32(const Parts& u, bool round, const char* operation) {
  std::uint64_t magnitude;
  const std::uint64_t limit = u.negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (!WholeMagnitude(u, round, magnitude) || magnitude > limit) {
    throw Real6Error{207, operation};
  }
  return u.negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
}

inline std::int32_t RoundToInt(const Parts& x) { return ToInt32(x, true, "Real6 Round"); }
inline std::int32_t TruncToInt(const Parts& x) { return ToInt32(x, false, "Real6 Trunc"); }

}  // namespace real6
