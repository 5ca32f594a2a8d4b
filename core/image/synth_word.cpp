#include "core/image/synth_word.h"

#include <array>

#include "core/freq/real6_parts.h"

namespace {

// The words are computed with their values kept apart from step to step:
// the same bits as the Real6 operators, without packing each one.
using real6::Add;
using real6::Apart;
using real6::Div;
using real6::Fraction;
using real6::Mul;
using real6::Parts;
using real6::RoundToInt;
using real6::Sub;
using real6::TruncToInt;
using real6::Whole;

bool Less(const Parts& a, const Parts& b) { return real6::Compare(a, b) < 0; }

constexpr Parts k20 = Apart(synth::kTwenty);
constexpr Parts kRxOffset = Apart(synth::kRxOffset);
constexpr Parts kTxReference = Apart(synth::kTxReference);
constexpr Parts kRxReference = Apart(synth::kRxReference);
constexpr Parts kStep5k = Apart(synth::kStep5k);
constexpr Parts kStep6k25 = Apart(synth::kStep6k25);
constexpr Parts kStepGuard = Apart(synth::kStepGuard);
constexpr Parts kMainGuard = Apart(synth::kMainGuard);
constexpr Parts kHalf = Apart(synth::kHalf);
constexpr Parts kTwo = Apart(synth::kTwo);
constexpr Parts kThousand = Apart(synth::kThousand);
constexpr Parts k100 = Apart(synth::k100);
constexpr Parts k200 = Apart(synth::k200);
constexpr Parts k300 = Apart(synth::k300);
constexpr Parts k400 = Apart(synth::k400);
constexpr Parts k440 = Apart(synth::k440);

// false for a transmit frequency with no rule.
bool Offset(const Parts& f, bool receive, Parts& x) {
  if (receive) {
    x = Less(f, k100) ? Add(f, kRxOffset) : Sub(f, kRxOffset);
    return true;
  }
  if (Less(f, k100)) {
    x = Sub(f, k20);
  } else if ((Less(k100, f) && Less(f, k200)) || (Less(k400, f) && Less(f, k440))) {
    x = Add(f, k20);
  } else if (!Less(f, k440)) {
    x = Sub(f, k20);
  } else {
    return false;
  }
  return true;
}

std::int32_t Modulus(const Parts& f, bool receive) {
  return Less(f, k300) ? (receive ? 80 : 64) : 128;
}

// 6.25 kHz when the part of x below 1 kHz, raised by 0.1 kHz so that a
// value a hair low still lands right, is at least 0.5 kHz.
const Parts& ChannelStep(const Parts& x) {
  Parts d = Sub(x, Whole(x));
  d = Fraction(Add(d, kStepGuard));
  d = Mul(d, kThousand);
  return Less(Fraction(d), kHalf) ? kStep5k : kStep6k25;
}

// Round((Fref / S) / 2): four values in all, one per direction and step,
// computed once with the same steps.
std::int32_t ReferenceDivider(bool receive, const Parts& step) {
  static const auto values = [] {
    std::array<std::int32_t, 4> v{};
    for (int i = 0; i < 4; ++i)
      v[i] = RoundToInt(
          Div(Div(i / 2 ? kRxReference : kTxReference, i % 2 ? kStep6k25 : kStep5k), kTwo));
    return v;
  }();
  return values[(receive ? 2 : 0) + (&step == &kStep6k25 ? 1 : 0)];
}

}  // namespace

std::optional<Real6> OffsetFrequency(const Real6& f, bool receive) {
  Parts x;
  if (!Offset(Apart(f), receive, x)) return std::nullopt;
  return real6::Packed(x);
}

std::int32_t SynthModulus(const Real6& f, bool receive) { return Modulus(Apart(f), receive); }

std::optional<SynthWord> TryComputeSynthWord(const Real6& frequency, bool receive) {
  if (frequency.IsZero()) return SynthWord{};
  const Parts f = Apart(frequency);
  Parts x;
  if (!Offset(f, receive, x)) return std::nullopt;
  const std::int32_t modulus = Modulus(f, receive);
  const Parts m = real6::FromInt(modulus);
  const Parts& step = ChannelStep(x);

  std::int64_t refDivider, swallow, mainDivider;
  try {
    refDivider = ReferenceDivider(receive, step);
    const Parts q = Div(Div(x, step), m);
    const Parts whole = Whole(q);
    // The remainder is kept to three decimals before it is scaled by M.
    const std::int32_t thousandths = RoundToInt(Mul(Sub(q, whole), kThousand));
    const Parts fraction = Div(real6::FromInt(thousandths), kThousand);
    mainDivider = TruncToInt(Add(whole, kMainGuard));
    swallow = RoundToInt(Mul(m, fraction));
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
