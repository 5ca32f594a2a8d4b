// A frequency as a whole number of 10 Hz, the finest step a decoded word
// and the texts near it need: its shortest decimal text in MHz and its band.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::int64_t kTenHzPerMhz = 100000;

// The shortest decimal text in MHz: "150", "145.5125", "150.01875".
std::string TextOfTenHz(std::int64_t tenHz);

// Its length, without writing it.
std::size_t TextLength(std::int64_t tenHz);

// Whether band (an index into BandTable) holds it. Edges count as inside,
// as they do once a band is picked: a frequency on the edge of two bands
// lies in both.
bool TenHzInBand(std::int64_t tenHz, int band);

// The first band of BandTable that holds it, -1 when none does.
int BandOfTenHz(std::int64_t tenHz);
