#include "core/freq/real6.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "core/freq/real6_parts.h"

namespace {

using real6::Apart;
using real6::Bias;
using real6::Packed;
using real6::Uint128;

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
  const real6::Parts u = Apart(x);
  if (u.exp == 0) return 0.0;
  const double magnitude = std::ldexp(static_cast<double>(u.sig), u.exp - Bias - 39);
  return u.negative ? -magnitude : magnitude;
}

Real6 Real6FromInt(std::int32_t value) { return Packed(real6::FromInt(value)); }

Real6 operator+(const Real6& a, const Real6& b) { return Packed(real6::Add(Apart(a), Apart(b))); }

Real6 operator-(const Real6& a, const Real6& b) { return Packed(real6::Sub(Apart(a), Apart(b))); }

Real6 operator*(const Real6& a, const Real6& b) { return Packed(real6::Mul(Apart(a), Apart(b))); }

Real6 operator/(const Real6& a, const Real6& b) { return Packed(real6::Div(Apart(a), Apart(b))); }

Real6 operator-(const Real6& a) {
  if (a.IsZero()) return Real6{};
  Real6 r = a;
  r.bytes[5] ^= 0x80;
  return r;
}

int Compare(const Real6& a, const Real6& b) { return real6::Compare(Apart(a), Apart(b)); }

Real6 Int(const Real6& x) { return Packed(real6::Whole(Apart(x))); }

Real6 Frac(const Real6& x) { return x - Int(x); }

std::int32_t Round(const Real6& x) { return real6::RoundToInt(Apart(x)); }

std::int32_t Trunc(const Real6& x) { return real6::TruncToInt(Apart(x)); }

std::string FormatFreq(const Real6& value) {
  const real6::Parts u = Apart(value);
  Uint128 whole = 0;
  std::uint64_t decimals = 0;  // ten-thousandths, 0 to 9999
  if (u.exp != 0) {
    const int shift = real6::BinaryShift(u);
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
