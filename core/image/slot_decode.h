// One EPROM slot read back: the divider word it holds, and the texts F5
// makes that word of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/freq/real6.h"

enum class SlotKind {
  Empty,        // eight 00h: no frequency
  Erased,       // eight FFh
  Undecodable,  // no frequency gives these bytes
  Decoded,
};

// A frequency for the slot's word: the text the list stores, and the
// frequency the word tunes (exact in units of 250 Hz, the finest step both
// rasters share). Where F5 makes the word from a text, that text; the
// tuned frequency's own text where it is one of them, else the shortest on
// a channel raster (69.28125 for the 5 kHz word of 69.28 MHz that F5 makes
// of it), else the shortest the entry screen takes. Where no text gives the
// word, the tuned frequency's text, whose word differs.
struct SlotFrequency {
  std::int64_t quarterKhz = 0;  // the tuned frequency
  Real6 value;                  // ParseFreq of text: what the list stores
  std::string text;             // its shortest decimal text in MHz, "145.5125"
  std::string tunedText;        // the tuned frequency's text; text differs where F5 rounds
  bool ownWord = true;          // F5 makes exactly the slot's word of text
  std::int64_t tenHz = 0;       // text's frequency in units of 10 Hz
  int band = -1;                // the first band of BandTable that holds text, -1 when none does
};

struct SlotDecode {
  SlotKind kind = SlotKind::Empty;
  std::string reason;  // why Undecodable
  // Decoded: the readings of the best kind the word has: texts whose own
  // word is the slot's, in a band (two for UHF transmit words that fit
  // both), else outside every band; else texts whose word differs, in a
  // band, else outside.
  std::vector<SlotFrequency> found;
};

// The slot of a channel or test channel: eight bytes, one 4-bit value each;
// receive slots with the bits of each value reversed. Every frequency is
// tried whose modulus and offset rule, each with its own condition on the
// frequency, turn the slot's dividers into it; a frequency counts when its
// own word has the same reference divider and the same main divider x
// modulus + swallow count, so that a swallow count carried into the main
// divider or kept equal to the modulus reads as the exact word does.
SlotDecode DecodeSlot(const std::uint8_t* slot, bool receive);

// Every reading of the slot whose text F5 makes the slot's word of, in a
// band or not: the choice where something else tells which is meant.
SlotDecode DecodeSlotEveryOwn(const std::uint8_t* slot, bool receive);
