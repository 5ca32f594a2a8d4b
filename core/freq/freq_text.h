// Texts of a frequency for files that other programs read (CSV): the
// shortest text that ParseFreq reads back to the same six bytes, and the
// check that tells when a text names one Real6 exactly but reads as another.
#pragma once

#include <string>
#include <string_view>

#include "core/freq/real6.h"

// The exact decimal value of the bytes, fixed point, no exponent, no
// trailing zeros after the point: "145.5125", "-0.0124999999992724042385816574".
// Exponent 0 gives "0" whatever the other bytes hold.
std::string ExactDecimal(const Real6& value);

struct ExportText {
  std::string text;  // "" for 0
  bool exact;        // ParseFreq(text) gives the same six bytes
};

// The text with the fewest decimals (fixed point from 0.00001 to below 10^12,
// else with an exponent and the fewest digits) that ParseFreq reads back to
// the same bytes. Where no text does, the exact decimal value, with exact
// false: ParseFreq reads it to a neighbour. A zero whose other bytes are
// not all 0 gives "" with exact false, as ParseFreq gives 0 as six zero bytes.
ExportText ShortestFreqText(const Real6& value);

// True when the text, a number as ParseFreq takes it, has as its exact
// decimal value one Real6 (named) while ParseFreq reads it to other bytes:
// the value a text was written for does not come back. Texts of more than
// 400 characters are not checked.
bool NamesOtherReal6(std::string_view text, Real6& named);
