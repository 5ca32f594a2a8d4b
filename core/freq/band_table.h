// The four frequency bands of the radio, in the order in which a direction's
// first frequency tries them.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/freq/real6.h"

struct Band {
  int low;  // MHz
  int high;
};

// The help texts name 147 and 410 as lower limits, but the check takes 146
// and 405.
inline constexpr std::array<Band, 4> BandTable = {{{68, 88}, {146, 174}, {405, 440}, {440, 470}}};

// The band that a direction's first frequency picks: the first one that holds
// it strictly inside; none for a frequency on a band edge or outside all.
std::optional<Band> PickBand(const Real6& f);

// Once a band is picked its edges count as inside.
bool InBand(const Band& band, const Real6& f);

// "146-174 MHz"
std::string BandText(const Band& band);

// Where band stands in BandTable.
constexpr std::optional<int> BandIndex(const Band& band) {
  for (int b = 0; b < static_cast<int>(BandTable.size()); ++b)
    if (BandTable[b].low == band.low && BandTable[b].high == band.high) return b;
  return std::nullopt;
}
