// Any two six-byte values, any operation: a result, or one of the numeric
// run-time errors, never undefined behaviour.
#include <cstdint>
#include <cstdlib>

#include "core/freq/real6.h"

namespace {

// The first input byte picks one of twelve operations and the twelve after it fill the two
// operands. Arithmetic results go through CheckResult, and a thrown Real6Error ends in Check,
// which aborts on a code other than 200, 205 or 207.
void Check(const Real6Error& error) {
  if (error.code != 200 && error.code != 205 && error.code != 207) std::abort();
}

void CheckResult(const Real6& r) {
  if (r.IsZero() && r.bytes != Real6{}.bytes) std::abort();  // 0 is six zero bytes
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One byte for the choice plus two six-byte values; b ends at data[12], so a shorter input is
  // skipped.
  if (size < 13) return 0;
  Real6 a = Real6::FromBytes(data + 1);
  Real6 b = Real6::FromBytes(data + 7);
  try {
    switch (data[0] % 12) {
      case 0:
        CheckResult(a + b);
        break;
      case 1:
        CheckResult(a - b);
        break;
      case 2:
        CheckResult(a * b);
        break;
      case 3:
        CheckResult(a / b);
        break;
      case 4:
        CheckResult(-a);
        break;
      case 5:
        Compare(a, b);
        break;
      case 6:
        CheckResult(Int(a));
        break;
      case 7:
        CheckResult(Frac(a));
        break;
      case 8:
        Round(a);
        break;
      case 9:
        Trunc(a);
        break;
      case 10:
        FormatFreq(a);
        break;
      case 11: {
        // Low byte first, from the bytes that also fill a. Without the unsigned casts a high top
        // byte would shift into the sign of an int; 01 00 00 80 gives -2147483647.
        std::int32_t v = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(data[1]) | static_cast<std::uint32_t>(data[2]) << 8 |
            static_cast<std::uint32_t>(data[3]) << 16 | static_cast<std::uint32_t>(data[4]) << 24);
        if (Trunc(Real6FromInt(v)) != v) std::abort();  // exact both ways
        break;
      }
    }
  } catch (const Real6Error& error) {
    Check(error);
  }
  return 0;
}
