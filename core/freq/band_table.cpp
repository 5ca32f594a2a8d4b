/*
 * Tests frequencies against whole-MHz band limits, converted to Real6 for each comparison.
 */
#include "core/freq/band_table.h"

std::optional<Band> PickBand(const Real6& f) {
  for (const Band& band : BandTable) {
    // 440 lies inside neither 405-440 nor 440-470, so it picks nothing.
    if (Real6FromInt(band.low) < f && f < Real6FromInt(band.high)) return band;
  }
  return std::nullopt;
}

bool InBand(const Band& band, const Real6& f) {
  return !(f < Real6FromInt(band.low) || f > Real6FromInt(band.high));
}

std::string BandText(const Band& band) {
  return std::to_string(band.low) + "-" + std::to_string(band.high) + " MHz";
}
