#include "core/freq/freq_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/freq/uint128.h"

namespace {

using wide::Uint128;

// A whole number as decimal digits, least significant first.
using Digits = std::vector<std::uint8_t>;

void MultiplySmall(Digits& d, unsigned factor) {
  unsigned carry = 0;
  for (auto& digit : d) {
    const unsigned v = digit * factor + carry;
    digit = static_cast<std::uint8_t>(v % 10);
    carry = v / 10;
  }
  while (carry != 0) {
    d.push_back(static_cast<std::uint8_t>(carry % 10));
    carry /= 10;
  }
}

// Divides in place when divisor goes into d without remainder; else false
// and d unchanged.
bool DivideExactly(Digits& d, unsigned divisor) {
  Digits q(d.size());
  unsigned rest = 0;
  for (std::size_t i = d.size(); i-- > 0;) {
    const unsigned v = rest * 10 + d[i];
    q[i] = static_cast<std::uint8_t>(v / divisor);
    rest = v % divisor;
  }
  if (rest != 0) return false;
  while (q.size() > 1 && q.back() == 0) q.pop_back();
  d = q;
  return true;
}

bool IsZero(const Digits& d) {
  return std::all_of(d.begin(), d.end(), [](std::uint8_t x) { return x == 0; });
}

Digits FromUint(std::uint64_t v) {
  Digits d;
  do {
    d.push_back(static_cast<std::uint8_t>(v % 10));
    v /= 10;
  } while (v != 0);
  return d;
}

std::string Text(const Digits& d) {
  std::string s;
  for (std::size_t i = d.size(); i-- > 0;) s += static_cast<char>('0' + d[i]);
  return s;
}

// |value| = significand * 2^power, significand below 2^40.
struct Binary {
  std::uint64_t significand;
  int power;
};

Binary Split(const Real6& value) {
  std::uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | value.bytes[i];
  fraction &= (std::uint64_t{1} << 39) - 1;
  return {fraction | (std::uint64_t{1} << 39), value.bytes[0] - 129 - 39};
}

// Exact decimal of a positive value as (integer digits, decimals).
std::string ExactMagnitude(const Real6& value) {
  const Binary b = Split(value);
  Digits d = FromUint(b.significand);
  if (b.power >= 0) {
    for (int i = 0; i < b.power; ++i) MultiplySmall(d, 2);
    return Text(d);
  }
  const int decimals = -b.power;
  if (decimals <= 120) {
    // The whole part, then the fraction's digits one at a time: each times
    // ten leaves one bit fewer, so n bits give exactly n decimals at most.
    const Uint128 mask = (Uint128{1} << decimals) - 1;
    std::string s = decimals >= 40 ? "0" : std::to_string(b.significand >> decimals);
    Uint128 fraction = b.significand & mask;
    if (fraction != 0) s += '.';
    while (fraction != 0) {
      fraction *= 10;
      s += static_cast<char>('0' + static_cast<int>(fraction >> decimals));
      fraction &= mask;
    }
    return s;
  }
  // sig / 2^n = sig * 5^n / 10^n
  for (int i = 0; i < decimals; ++i) MultiplySmall(d, 5);
  std::string s = Text(d);
  if (static_cast<int>(s.size()) <= decimals) s.insert(0, decimals + 1 - s.size(), '0');
  s.insert(s.size() - decimals, ".");
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string DecimalText(Uint128 v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return s;
}

// D / 10^decimals written out: "145.5125", "0.0125", "146".
std::string FixedText(Uint128 digits, int decimals) {
  std::string s = DecimalText(digits);
  if (decimals == 0) return s;
  if (static_cast<int>(s.size()) <= decimals) s.insert(0, decimals + 1 - s.size(), '0');
  s.insert(s.size() - decimals, ".");
  return s;
}

// D, of count digits, as d.ddd times 10^exponent: "1.25e-7".
std::string ScientificText(Uint128 digits, int exponent) {
  std::string s = DecimalText(digits);
  if (s.size() > 1) s.insert(1, ".");
  return s + "e" + std::to_string(exponent);
}

constexpr Uint128 PowerOfTen(int n) {
  Uint128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// What ParseFreq reads, with a text too large for a Real6 above every value
// rather than 0, so that the readings of one form rise with D throughout.
const Real6 AboveAll = [] {
  Real6 r;
  r.bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  return r;
}();

Real6 Reading(const std::string& text) {
  Real6 value;
  return TryParseReal(text, value) ? value : AboveAll;
}

// ParseFreq reads longer texts of one form monotonically (each cut is), so
// the texts of one form that read as the target are one run of D, from the
// smallest D whose reading is not below it. The first of them that names no
// other Real6 is the one: a text whose exact value is another Real6 (such
// as "120807129023.00" for 120807129022.875) would be reported on import as
// one that does not come back, and the next D may well give the target.
template <typename Read, typename Write>
bool Search(const Real6& target, Uint128 low, Uint128 high, Read read, Write write,
            std::string& text) {
  if (read(high) < target) return false;
  const Uint128 last = high;
  while (low < high) {
    const Uint128 mid = low + (high - low) / 2;
    if (read(mid) < target) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  for (Uint128 d = low; d <= last && read(d).bytes == target.bytes; ++d) {
    // A text too large for a Real6 reads above all values, and so does
    // every longer one; ParseFreq gives them as 0.
    const std::string candidate = write(d);
    Real6 value, named;
    if (!TryParseReal(candidate, value)) return false;
    if (!NamesOtherReal6(candidate, named)) {
      text = candidate;
      return true;
    }
  }
  return false;
}

// Digits beyond 38 add nothing: ParseFreq stops taking them once N would
// pass the largest Real6 (39 digits), and Uint128 holds 38 digits and then
// some.
constexpr int MaxDigits = 39;

constexpr Uint128 LargestWhole = PowerOfTen(37) * 17;  // below the largest Real6

// The direct way: ParseFreq reads D with k decimals as D / 10^k (or D x
// 10^-k), each operand exact while D has at most 12 digits and the power at
// most 17, and a quotient or product cut to 40 bits. So the texts that read
// as the target T = s x 2^q are those whose exact value lies in
// [T, T + 2^q): the smallest D there, if any, is found with integers alone.
// Such a text names no other Real6 either: the only one in that interval
// is T. Where the operands would not be exact, Unknown, and the texts are
// read one by one.
enum class Direct { Found, None, Unknown };

constexpr Uint128 kLargestExact = PowerOfTen(12) - 1;
constexpr int kLargestExactPower = 17;

// D, between low and high, with D / 10^k (k >= 0) or D x 10^-k (k < 0)
// in [T, T + 2^q).
Direct DirectDigits(const Real6& target, int k, Uint128 low, Uint128 high, Uint128& found) {
  if (k > kLargestExactPower || -k > kLargestExactPower) return Direct::Unknown;
  const Binary b = Split(target);
  const int q = b.power;
  // The interval as [lower, upper) over D, scaled by 2^shift where q < 0.
  Uint128 d;
  bool inside;
  if (k >= 0) {
    // s x 2^q x 10^k <= D < (s + 1) x 2^q x 10^k
    const Uint128 scaled = static_cast<Uint128>(b.significand) * PowerOfTen(k);
    if (q >= 0) {
      if (q > 30) return Direct::Unknown;
      d = scaled << q;
      if (d < low) return Direct::Unknown;  // not met: D below low never reads as T
      inside = true;
    } else {
      const int r = -q;
      if (r >= 100) return Direct::Unknown;
      d = (scaled + ((Uint128{1} << r) - 1)) >> r;
      if (d < low) d = low;
      inside = d <= kLargestExact && (d << r) < scaled + PowerOfTen(k);
    }
  } else {
    // s x 2^q <= D x 10^m < (s + 1) x 2^q
    if (q < 0 || q > 86) return Direct::Unknown;
    const Uint128 m = PowerOfTen(-k);
    const Uint128 whole = static_cast<Uint128>(b.significand) << q;
    d = (whole + m - 1) / m;
    if (d < low) d = low;
    inside = d <= kLargestExact && d * m < whole + (Uint128{1} << q);
  }
  if (d > kLargestExact) return Direct::Unknown;
  if (d > high || !inside) return Direct::None;
  found = d;
  return Direct::Found;
}

bool ShortestMagnitude(const Real6& target, int exponent10, std::string& text) {
  if (exponent10 >= -5 && exponent10 <= 11) {
    // Fixed point: the fewest decimals p; D below twice the next power of ten.
    for (int p = 0; p + exponent10 + 1 <= MaxDigits; ++p) {
      const int digits = p + exponent10 + 1;
      const Uint128 high = digits == MaxDigits ? LargestWhole : 2 * PowerOfTen(digits);
      Uint128 d;
      const Direct direct = DirectDigits(target, p, 0, high, d);
      if (direct == Direct::None) continue;
      if (direct == Direct::Found) {
        text = FixedText(d, p);
        return true;
      }
      const auto read = [&](Uint128 n) { return Reading(FixedText(n, p)); };
      const auto write = [&](Uint128 n) { return FixedText(n, p); };
      if (Search(target, 0, high, read, write, text)) return true;
    }
    return false;
  }
  for (int count = 1; count <= MaxDigits; ++count) {
    for (int e : {exponent10, exponent10 - 1, exponent10 + 1}) {
      const Uint128 low = PowerOfTen(count - 1);
      const Uint128 high = count == MaxDigits ? LargestWhole : PowerOfTen(count) - 1;
      Uint128 d;
      const Direct direct = DirectDigits(target, count - 1 - e, low, high, d);
      if (direct == Direct::None) continue;
      if (direct == Direct::Found) {
        text = ScientificText(d, e);
        return true;
      }
      const auto read = [&](Uint128 n) { return Reading(ScientificText(n, e)); };
      const auto write = [&](Uint128 n) { return ScientificText(n, e); };
      if (Search(target, low, high, read, write, text)) return true;
    }
  }
  return false;
}

// Position of the first significant digit of a fixed-point text: 2 for "145.5".
int DecimalExponent(const std::string& exact) {
  const std::size_t point = exact.find('.');
  const std::size_t whole = point == std::string::npos ? exact.size() : point;
  if (exact[0] != '0') return static_cast<int>(whole) - 1;
  const std::size_t first = exact.find_first_not_of("0.");
  return -static_cast<int>(first - whole);
}

// -1, 0 or 1 as the value is below, at or above 10^e; false where the
// integers would not hold the two sides.
bool CompareWithPowerOfTen(const Binary& b, int e, int& order) {
  if (e < -17 || e > 17) return false;
  // 10^n takes fewer than 4n bits.
  const int leftBits = 40 + (e < 0 ? -4 * e : 0) + (b.power > 0 ? b.power : 0);
  const int rightBits = 1 + (e > 0 ? 4 * e : 0) + (b.power < 0 ? -b.power : 0);
  if (leftBits > 127 || rightBits > 127) return false;
  // s x 2^q against 10^e, both sides made whole.
  Uint128 left = b.significand, right = 1;
  if (e >= 0) {
    right = PowerOfTen(e);
  } else {
    left *= PowerOfTen(-e);
  }
  if (b.power >= 0) {
    left <<= b.power;
  } else {
    right <<= -b.power;
  }
  order = left < right ? -1 : left > right ? 1 : 0;
  return true;
}

// The position of the first significant digit (2 for 145.5) from the binary
// value, without writing out its decimals; false where that cannot be told
// with the integers at hand.
bool DecimalExponentOf(const Real6& magnitude, int& exponent10) {
  const Binary b = Split(magnitude);
  int e = static_cast<int>(
      std::floor(std::log10(std::ldexp(static_cast<double>(b.significand), b.power))));
  int order;
  for (int tries = 0; tries < 4; ++tries) {
    if (!CompareWithPowerOfTen(b, e, order)) return false;
    if (order < 0) {
      --e;
      continue;
    }
    if (!CompareWithPowerOfTen(b, e + 1, order)) return false;
    if (order >= 0) {
      ++e;
      continue;
    }
    exponent10 = e;
    return true;
  }
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string ExactDecimal(const Real6& value) {
  if (value.IsZero()) return "0";
  return (value.IsNegative() ? "-" : "") + ExactMagnitude(value);
}

ExportText ShortestFreqText(const Real6& value) {
  if (value.IsZero()) return {"", value.bytes == Real6{}.bytes};
  Real6 magnitude = value;
  magnitude.bytes[5] &= 0x7F;
  const std::string sign = value.IsNegative() ? "-" : "";
  int exponent10;
  std::string exact;
  if (!DecimalExponentOf(magnitude, exponent10)) {
    exact = ExactMagnitude(magnitude);
    exponent10 = DecimalExponent(exact);
  }
  std::string text;
  if (ShortestMagnitude(magnitude, exponent10, text)) return {sign + text, true};
  if (exact.empty()) exact = ExactMagnitude(magnitude);
  return {sign + exact, false};
}

bool NamesOtherReal6(std::string_view text, Real6& named) {
  named = Real6{};
  if (text.size() > 400) return false;
  Real6 reading;
  if (!TryParseReal(text, reading)) return false;

  // The number as ParseFreq sees it: sign, all digits, k decimals less the
  // exponent. TryParseReal has checked the syntax.
  std::size_t i = text.find_first_not_of(' ');
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  Digits d;
  int k = 0;
  bool after_point = false;
  for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      after_point = true;
      continue;
    }
    d.insert(d.begin(), static_cast<std::uint8_t>(text[i] - '0'));
    if (after_point) ++k;
  }
  if (i < text.size()) k -= std::stoi(std::string(text.substr(i + 1)));
  if (d.empty() || IsZero(d)) return false;
  while (d.size() > 1 && d.back() == 0) d.pop_back();
  while (d.front() == 0) {
    d.erase(d.begin());
    --k;
  }

  // value = d * 10^-k = M * 2^power, with M odd once its factors 2 are out.
  int power = -k;
  if (k > 0) {
    for (int n = 0; n < k; ++n) {
      if (!DivideExactly(d, 5)) return false;  // no binary fraction
    }
  } else {
    for (int n = 0; n < -k; ++n) MultiplySmall(d, 5);
  }
  while (DivideExactly(d, 2)) ++power;
  if (d.size() > 13) return false;
  std::uint64_t m = 0;
  for (std::size_t n = d.size(); n-- > 0;) m = m * 10 + d[n];
  if (m >= std::uint64_t{1} << 40) return false;

  int top = 0;
  while ((m >> (top + 1)) != 0) ++top;
  const int exponent = top + power + 129;
  if (exponent < 1 || exponent > 255) return false;
  const std::uint64_t sig = m << (39 - top);
  named.bytes[0] = static_cast<std::uint8_t>(exponent);
  for (int b = 1; b <= 5; ++b) named.bytes[b] = static_cast<std::uint8_t>(sig >> (8 * (b - 1)));
  named.bytes[5] = static_cast<std::uint8_t>((named.bytes[5] & 0x7F) | (negative ? 0x80 : 0));
  return named.bytes != reading.bytes;
}
