// The way ShortestFreqText found its texts before it computed them: for
// each form, a binary search over the digits, every candidate read back
// with ParseFreq. Kept here as the reference the direct method must agree
// with.
#include "freq_text_reference.h"

#include <cstdint>
#include <string>

#include "core/freq/uint128.h"

namespace {

using wide::Uint128;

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

bool ShortestMagnitude(const Real6& target, int exponent10, std::string& text) {
  if (exponent10 >= -5 && exponent10 <= 11) {
    // Fixed point: the fewest decimals p; D below twice the next power of ten.
    for (int p = 0; p + exponent10 + 1 <= MaxDigits; ++p) {
      const auto read = [&](Uint128 d) { return Reading(FixedText(d, p)); };
      const int digits = p + exponent10 + 1;
      const Uint128 high = digits == MaxDigits ? LargestWhole : 2 * PowerOfTen(digits);
      const auto write = [&](Uint128 n) { return FixedText(n, p); };
      if (Search(target, 0, high, read, write, text)) return true;
    }
    return false;
  }
  for (int count = 1; count <= MaxDigits; ++count) {
    for (int e : {exponent10, exponent10 - 1, exponent10 + 1}) {
      const auto read = [&](Uint128 d) { return Reading(ScientificText(d, e)); };
      const Uint128 high = count == MaxDigits ? LargestWhole : PowerOfTen(count) - 1;
      const auto write = [&](Uint128 n) { return ScientificText(n, e); };
      if (Search(target, PowerOfTen(count - 1), high, read, write, text)) return true;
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

}  // namespace

ExportText ReferenceShortestFreqText(const Real6& value) {
  if (value.IsZero()) return {"", value.bytes == Real6{}.bytes};
  Real6 magnitude = value;
  magnitude.bytes[5] &= 0x7F;
  const std::string exact = ExactDecimal(magnitude);
  const std::string sign = value.IsNegative() ? "-" : "";
  std::string text;
  if (ShortestMagnitude(magnitude, DecimalExponent(exact), text)) return {sign + text, true};
  return {sign + exact, false};
}
