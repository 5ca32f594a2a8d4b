// The six-byte real of every frequency, band limit and step size, in memory
// and in list files: exponent biased by 129 (0 = value 0), a 39-bit fraction
// with a hidden leading 1, least significant byte first, sign in the top bit
// of the last byte. Arithmetic cuts to the 40-bit significand; it does not round.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A numeric failure that ends the program through the run-time error exit:
// 200 division by zero, 205 real overflow, 207 out of the 32-bit range.
struct Real6Error {
  int code;
  const char* operation;  // names the place in "Runtime error NNN at PLACE."
};

struct Real6 {
  std::array<std::uint8_t, 6> bytes{};  // byte 0 first, as stored in files

  static Real6 FromBytes(const std::uint8_t* six);
  bool IsZero() const { return bytes[0] == 0; }
  bool IsNegative() const { return (bytes[5] & 0x80) != 0; }
};

// Exact conversion of a 32-bit signed integer.
Real6 Real6FromInt(std::int32_t value);

// The exact value as a double (40 significant bits fit in 53).
double ToDouble(const Real6& x);

Real6 operator+(const Real6& a, const Real6& b);
Real6 operator-(const Real6& a, const Real6& b);
Real6 operator*(const Real6& a, const Real6& b);
Real6 operator/(const Real6& a, const Real6& b);  // 200 on division by zero
Real6 operator-(const Real6& a);

// By value: any exponent-0 bytes are 0; the sign bit of a 0 does not count.
int Compare(const Real6& a, const Real6& b);  // -1, 0, 1
inline bool operator<(const Real6& a, const Real6& b) { return Compare(a, b) < 0; }
inline bool operator>(const Real6& a, const Real6& b) { return Compare(a, b) > 0; }
inline bool operator<=(const Real6& a, const Real6& b) { return Compare(a, b) <= 0; }
inline bool operator>=(const Real6& a, const Real6& b) { return Compare(a, b) >= 0; }
inline bool operator==(const Real6& a, const Real6& b) { return Compare(a, b) == 0; }
inline bool operator!=(const Real6& a, const Real6& b) { return Compare(a, b) != 0; }

Real6 Int(const Real6& x);           // fraction dropped, toward zero
Real6 Frac(const Real6& x);          // x - Int(x)
std::int32_t Round(const Real6& x);  // halves away from zero; 207 out of range
std::int32_t Trunc(const Real6& x);  // toward zero; 207 out of range

// Fixed point with 4 decimals (rounded, halves up in magnitude), right-aligned
// in at least 8 places: "  0.0000", " 70.1250", "1234.5000".
std::string FormatFreq(const Real6& value);

// The whole text (after leading blanks) must be one decimal number; anything
// else gives 0. Never fails: a number too large for Real6 also gives 0.
Real6 ParseFreq(std::string_view text);

// As ParseFreq, but tells a text that is not a number (or too large) apart
// from a 0: false for those, and value is then left as 0.
bool TryParseReal(std::string_view text, Real6& value);
