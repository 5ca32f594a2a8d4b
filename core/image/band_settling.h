// All channels of a direction take one band, as the entry screen keeps
// them: which band, and each slot's reading in it.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/freq/channel_list.h"
#include "core/image/slot_decode.h"

struct DirectionDecode {
  int used = 0;             // slots with a frequency
  int outside = 0;          // of them, those in no band
  std::optional<int> band;  // index into BandTable of the band that holds them all
  // Where two or more bands hold them all with the same texts (440 MHz lies
  // in two) and nothing settles which: those bands, and band stays empty.
  std::vector<int> alike;
};

// A direction settled: the reading taken for each slot.
struct DirectionChoice {
  std::array<const SlotFrequency*, ChannelCount> chosen{};
  std::array<bool, ChannelCount> outsideNamed{};  // no reading in the band named
  std::optional<int> named;
  DirectionDecode summary;
  bool settled = true;
  std::vector<int> apart;  // unsettled: the bands between which it could not choose
};

// All slots of a direction take one band: the one that holds them all, or
// the forced one; where two hold them all, the first of tieBreaks that is
// one of them. Where the forced band cannot hold them all, one that can is
// taken and each channel the forced one cannot hold is marked.
DirectionChoice ChooseDirection(const std::array<SlotDecode, ChannelCount>& slots,
                                std::optional<int> forced, const std::vector<int>& tieBreaks);

// The frequency to take for a decoded slot: the one in the first of the
// preferred bands that holds one, else the one that lies in a band, else
// the first. Null when two lie in bands and no preferred band holds either.
const SlotFrequency* ChooseFrequency(const SlotDecode& slot, const std::vector<int>& preferred);
