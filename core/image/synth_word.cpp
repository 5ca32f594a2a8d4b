#include "core/image/synth_word.h"

namespace {

using namespace synth;

// 6.25 kHz when the part of x below 1 kHz, raised by 0.1 kHz so that a
// value a hair low still lands right, is at least 0.5 kHz.
Real6 ChannelStep(const Real6& x) {
  Real6 d = x - Int(x);
  d = Frac(d + kStepGuard);
  d = d * kThousand;
  return Frac(d) >= kHalf ? kStep6k25 : kStep5k;
}

}  // namespace

std::optional<Real6> OffsetFrequency(const Real6& f, bool receive) {
  if (receive) return f < k100 ? f + kRxOffset : f - kRxOffset;
  if (f < k100) return f - kTwenty;
  if ((k100 < f && f < k200) || (k400 < f && f < k440)) return f + kTwenty;
  if (f >= k440) return f - kTwenty;
  return std::nullopt;
}

std::int32_t SynthModulus(const Real6& f, bool receive) {
  return f < k300 ? (receive ? 80 : 64) : 128;
}

std::optional<SynthWord> TryComputeSynthWord(const Real6& f, bool receive) {
  if (f.IsZero()) return SynthWord{};
  const std::optional<Real6> offset = OffsetFrequency(f, receive);
  if (!offset) return std::nullopt;
  const Real6 x = *offset;
  const std::int32_t modulus = SynthModulus(f, receive);
  const Real6 m = Real6FromInt(modulus);
  const Real6 step = ChannelStep(x);
  const Real6 reference = receive ? kRxReference : kTxReference;

  std::int64_t refDivider, swallow, mainDivider;
  try {
    refDivider = Round(reference / step / kTwo);
    const Real6 q = x / step / m;
    const Real6 whole = Int(q);
    // The remainder is kept to three decimals before it is scaled by M.
    const std::int32_t thousandths = Round((q - whole) * kThousand);
    const Real6 fraction = Real6FromInt(thousandths) / kThousand;
    mainDivider = Trunc(whole + kMainGuard);
    swallow = Round(m * fraction);
  } catch (const Real6Error& error) {
    if (error.code != 207 && error.code != 205) throw;
    return std::nullopt;
  }
  // A quotient a hair below a whole number leaves a swallow count of M,
  // which the 7-bit field cannot hold for M = 128: carry it.
  if (modulus == 128 && swallow == 128) {
    ++mainDivider;
    swallow = 0;
  }
  return SynthWord{static_cast<std::int16_t>(refDivider), static_cast<std::int16_t>(swallow),
                   static_cast<std::int16_t>(mainDivider)};
}

SynthWord ComputeSynthWord(const Real6& f, bool receive) {
  return TryComputeSynthWord(f, receive).value_or(SynthWord{});
}
