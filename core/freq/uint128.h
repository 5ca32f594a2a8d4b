// A 128-bit unsigned whole number of two 64-bit words, wrapping as the
// built-in unsigned types do. 32-bit compilers have no 128-bit integer, and
// one type on every machine means the arithmetic tested here is the one that
// runs everywhere.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>

namespace wide {

struct Uint128 {
  std::uint64_t hi = 0;  // first, so that the defaulted order is by value
  std::uint64_t lo = 0;

  constexpr Uint128() = default;
  constexpr Uint128(std::uint64_t low) : lo(low) {}  // NOLINT: as a built-in widens
  constexpr Uint128(std::uint64_t high, std::uint64_t low) : hi(high), lo(low) {}

  friend constexpr bool operator==(const Uint128&, const Uint128&) = default;
  friend constexpr auto operator<=>(const Uint128&, const Uint128&) = default;

  // The low bits, as a cast of a built-in integer keeps them; as a truth
  // value, the whole number.
  template <std::integral T>
  explicit constexpr operator T() const {
    return static_cast<T>(lo);
  }
  explicit constexpr operator bool() const { return hi != 0 || lo != 0; }
};

constexpr Uint128 operator+(const Uint128& a, const Uint128& b) {
  const std::uint64_t lo = a.lo + b.lo;
  return {a.hi + b.hi + (lo < a.lo ? 1 : 0), lo};
}

constexpr Uint128 operator-(const Uint128& a, const Uint128& b) {
  return {a.hi - b.hi - (a.lo < b.lo ? 1 : 0), a.lo - b.lo};
}

// The full product of two words.
constexpr Uint128 MultiplyWide(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // The middle column's sum takes at most 34 bits, so it cannot wrap.
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
}

constexpr Uint128 operator*(const Uint128& a, const Uint128& b) {
  Uint128 p = MultiplyWide(a.lo, b.lo);
  p.hi += a.hi * b.lo + a.lo * b.hi;
  return p;
}

// Shifts of 128 or more are left to the caller, as for the built-in types.
constexpr Uint128 operator<<(const Uint128& a, int n) {
  if (n == 0) return a;
  if (n >= 64) return {a.lo << (n - 64), 0};
  return {(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
}

constexpr Uint128 operator>>(const Uint128& a, int n) {
  if (n == 0) return a;
  if (n >= 64) return {0, a.hi >> (n - 64)};
  return {a.hi >> n, (a.lo >> n) | (a.hi << (64 - n))};
}

constexpr Uint128 operator&(const Uint128& a, const Uint128& b) {
  return {a.hi & b.hi, a.lo & b.lo};
}
constexpr Uint128 operator|(const Uint128& a, const Uint128& b) {
  return {a.hi | b.hi, a.lo | b.lo};
}

constexpr Uint128& operator+=(Uint128& a, const Uint128& b) { return a = a + b; }
constexpr Uint128& operator-=(Uint128& a, const Uint128& b) { return a = a - b; }
constexpr Uint128& operator*=(Uint128& a, const Uint128& b) { return a = a * b; }
constexpr Uint128& operator<<=(Uint128& a, int n) { return a = a << n; }
constexpr Uint128& operator>>=(Uint128& a, int n) { return a = a >> n; }
constexpr Uint128& operator&=(Uint128& a, const Uint128& b) { return a = a & b; }
constexpr Uint128& operator++(Uint128& a) { return a = a + 1; }

struct Quotient {
  Uint128 quotient;
  Uint128 remainder;
};

// By any divisor but 0. A dividend of one word (the common case) divides in
// hardware; a divisor of half a word goes by 32-bit digits; any other, bit
// by bit from the dividend's highest one.
constexpr Quotient DivideWide(const Uint128& a, const Uint128& divisor) {
  if (a.hi == 0 && divisor.hi == 0) return {Uint128{a.lo / divisor.lo}, Uint128{a.lo % divisor.lo}};
  if (divisor.hi == 0 && divisor.lo <= 0xFFFFFFFFu) {
    const std::uint64_t d = divisor.lo;
    std::uint64_t rest = a.hi % d;
    std::uint64_t lo = 0;
    for (int shift = 32; shift >= 0; shift -= 32) {
      const std::uint64_t part = (rest << 32) | ((a.lo >> shift) & 0xFFFFFFFFu);
      lo |= (part / d) << shift;
      rest = part % d;
    }
    return {Uint128{a.hi / d, lo}, Uint128{rest}};
  }
  if (a < divisor) return {Uint128{}, a};
  Uint128 quotient;
  Uint128 rest;
  const int top = a.hi != 0 ? 127 - std::countl_zero(a.hi) : 63 - std::countl_zero(a.lo);
  for (int bit = top; bit >= 0; --bit) {
    // rest stays below the divisor, so doubling it cannot wrap while the
    // divisor is below 2^127; above that the comparison runs on the wrap.
    const bool carry = (rest.hi >> 63) != 0;
    rest = (rest << 1) | ((a >> bit).lo & 1);
    quotient = quotient << 1;
    if (carry || rest >= divisor) {
      rest -= divisor;
      quotient.lo |= 1;
    }
  }
  return {quotient, rest};
}

constexpr Uint128 operator/(const Uint128& a, const Uint128& divisor) {
  return DivideWide(a, divisor).quotient;
}
constexpr Uint128 operator%(const Uint128& a, const Uint128& divisor) {
  return DivideWide(a, divisor).remainder;
}
constexpr Uint128& operator/=(Uint128& a, const Uint128& divisor) { return a = a / divisor; }

}  // namespace wide
