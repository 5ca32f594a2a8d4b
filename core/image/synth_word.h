// The three divider values of the radio's dual-modulus synthesizer for one
// channel frequency in one direction, as the EPROM holds them.
#pragma once

#include <cstdint>
#include <optional>

#include "core/freq/real6.h"

// The constants of the computation. The decimals are the nearest Real6
// (rounded, not cut as ParseFreq would give them).
namespace synth {
inline constexpr Real6 kTwenty{{0x85, 0x00, 0x00, 0x00, 0x00, 0x20}};
inline constexpr Real6 kRxOffset{{0x85, 0x33, 0x33, 0x33, 0x33, 0x2B}};     // 21.4
inline constexpr Real6 kTxReference{{0x81, 0x00, 0x00, 0x00, 0x00, 0x20}};  // 1.25
inline constexpr Real6 kRxReference{{0x84, 0x66, 0x66, 0x66, 0x66, 0x06}};  // 8.4
inline constexpr Real6 kStep5k{{0x79, 0x71, 0x3D, 0x0A, 0xD7, 0x23}};       // 0.005
inline constexpr Real6 kStep6k25{{0x79, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}};     // 0.00625
inline constexpr Real6 kStepGuard{{0x73, 0xE2, 0x58, 0x17, 0xB7, 0x51}};    // 0.0001
inline constexpr Real6 kMainGuard{{0x76, 0x8D, 0x97, 0x6E, 0x12, 0x03}};    // 0.0005
inline constexpr Real6 kHalf{{0x80, 0x00, 0x00, 0x00, 0x00, 0x00}};
inline constexpr Real6 kTwo{{0x82, 0x00, 0x00, 0x00, 0x00, 0x00}};
inline constexpr Real6 kThousand{{0x8A, 0x00, 0x00, 0x00, 0x00, 0x7A}};
inline constexpr Real6 k100{{0x87, 0x00, 0x00, 0x00, 0x00, 0x48}};
inline constexpr Real6 k200{{0x88, 0x00, 0x00, 0x00, 0x00, 0x48}};
inline constexpr Real6 k300{{0x89, 0x00, 0x00, 0x00, 0x00, 0x16}};
inline constexpr Real6 k400{{0x89, 0x00, 0x00, 0x00, 0x00, 0x48}};
inline constexpr Real6 k440{{0x89, 0x00, 0x00, 0x00, 0x00, 0x5C}};
}  // namespace synth

struct SynthWord {
  std::int16_t RefDivider = 0, SwallowCount = 0, MainDivider = 0;
};

// The frequency the synthesizer runs at: f moved by 20 MHz (transmit) or
// 21.4 MHz (receive); empty for a transmit frequency of exactly 100 MHz or
// from 200 to 400 MHz, which have no rule.
std::optional<Real6> OffsetFrequency(const Real6& f, bool receive);

// The divider's modulus: 64 (transmit) or 80 (receive) below 300 MHz, else 128.
std::int32_t SynthModulus(const Real6& f, bool receive);

// Empty when no word exists: a transmit frequency with no offset rule
// (exactly 100 MHz, or 200 to 400 MHz inclusive), or a frequency so far out
// that the dividers leave the 32-bit range. Each field keeps the low 16 bits
// of its 32-bit result. A frequency of 0 gives 0, 0, 0.
std::optional<SynthWord> TryComputeSynthWord(const Real6& f, bool receive);

// As TryComputeSynthWord, with 0, 0, 0 where no word exists.
SynthWord ComputeSynthWord(const Real6& f, bool receive);
