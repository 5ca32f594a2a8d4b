/*
 * Works in whole steps of 10 Hz, so no floating-point rounding reaches the MHz text, and the same
 * unit serves the band test. TextLength repeats the digit walk of TextOfTenHz without storing
 * characters, and the two must change together.
 */
#include "core/image/ten_hz.h"

#include <cstdlib>

#include "core/freq/band_table.h"

std::string TextOfTenHz(std::int64_t tenHz) {
  char text[32];
  char* end = text + sizeof text;
  char* p = end;
  std::uint64_t magnitude = static_cast<std::uint64_t>(std::llabs(tenHz));
  std::uint64_t decimals = magnitude % kTenHzPerMhz;
  int places = 5;
  // Trailing zeros go first: 14551250 leaves decimals 51250, cut to 5125 with places 4, which
  // gives 145.5125; a whole MHz brings places to 0 and gets no point.
  while (places > 0 && decimals % 10 == 0) {
    decimals /= 10;
    --places;
  }
  if (places > 0) {
    for (int i = 0; i < places; ++i, decimals /= 10) *--p = static_cast<char>('0' + decimals % 10);
    *--p = '.';
  }
  magnitude /= kTenHzPerMhz;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (tenHz < 0) *--p = '-';
  return std::string(p, end);
}

std::size_t TextLength(std::int64_t tenHz) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(std::llabs(tenHz));
  std::uint64_t decimals = magnitude % kTenHzPerMhz;
  std::size_t length = tenHz < 0 ? 1 : 0;
  if (decimals != 0) {
    std::size_t places = 5;
    // Ends only because decimals is not 0 here.
    while (decimals % 10 == 0) {
      decimals /= 10;
      --places;
    }
    length += places + 1;
  }
  magnitude /= kTenHzPerMhz;
  do {
    ++length;
    magnitude /= 10;
  } while (magnitude != 0);
  return length;
}
bool TenHzInBand(std::int64_t tenHz, int band) {
  return BandTable[band].low * kTenHzPerMhz <= tenHz &&
         tenHz <= BandTable[band].high * kTenHzPerMhz;
}

int BandOfTenHz(std::int64_t tenHz) {
  for (int b = 0; b < static_cast<int>(BandTable.size()); ++b) {
    if (TenHzInBand(tenHz, b)) return b;
  }
  return -1;
}
