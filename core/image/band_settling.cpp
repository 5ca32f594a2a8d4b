#include "core/image/band_settling.h"

#include <algorithm>

#include "core/freq/band_table.h"
#include "core/image/ten_hz.h"

namespace {

bool InBand(const SlotFrequency& f, int band) { return TenHzInBand(f.tenHz, band); }

bool HoldsAll(const std::array<SlotDecode, ChannelCount>& slots, int band) {
  return std::all_of(slots.begin(), slots.end(), [&](const SlotDecode& s) {
    return s.kind != SlotKind::Decoded ||
           std::any_of(s.found.begin(), s.found.end(),
                       [&](const SlotFrequency& f) { return InBand(f, band); });
  });
}

// Whether each of the bands gives every slot the same text.
bool SameTextInEach(const std::array<SlotDecode, ChannelCount>& slots,
                    const std::vector<int>& bands) {
  return std::all_of(slots.begin(), slots.end(), [&](const SlotDecode& s) {
    if (s.kind != SlotKind::Decoded) return true;
    const SlotFrequency* first = ChooseFrequency(s, {bands[0]});
    return std::all_of(bands.begin() + 1, bands.end(), [&](int b) {
      const SlotFrequency* other = ChooseFrequency(s, {b});
      return first && other && first->text == other->text;
    });
  });
}

}  // namespace

DirectionChoice ChooseDirection(const std::array<SlotDecode, ChannelCount>& slots,
                                std::optional<int> forced, const std::vector<int>& tieBreaks) {
  DirectionChoice choice;
  if (std::none_of(slots.begin(), slots.end(),
                   [](const SlotDecode& s) { return s.kind == SlotKind::Decoded; })) {
    return choice;
  }
  std::vector<int> holding;
  for (int b = 0; b < static_cast<int>(BandTable.size()); ++b) {
    if (HoldsAll(slots, b)) holding.push_back(b);
  }
  std::optional<int> band = forced;
  if (forced && !HoldsAll(slots, *forced)) {
    // The band named cannot hold them all: one that can, if any, and each
    // channel the named one cannot hold is reported.
    choice.named = forced;
    for (int n = 0; n < ChannelCount; ++n) {
      const SlotDecode& s = slots[n];
      // The band named settles UHF words only; channels of other bands are
      // not its business.
      const auto uhf = [](const SlotFrequency& f) { return InBand(f, 2) || InBand(f, 3); };
      choice.outsideNamed[n] =
          s.kind == SlotKind::Decoded && std::any_of(s.found.begin(), s.found.end(), uhf) &&
          std::none_of(s.found.begin(), s.found.end(),
                       [&](const SlotFrequency& f) { return InBand(f, *forced); });
    }
    if (!holding.empty()) band = std::nullopt;
  }
  if (!band && holding.size() == 1) band = holding[0];
  if (!band && holding.size() > 1) {
    for (int t : tieBreaks) {
      if (std::find(holding.begin(), holding.end(), t) != holding.end()) {
        band = t;
        break;
      }
    }
    if (!band) {
      // Nothing settles which band, but where each gives every channel the
      // same text (440 MHz lies in two) there is nothing to settle.
      if (!SameTextInEach(slots, holding)) {
        choice.settled = false;
        choice.apart = holding;
        return choice;
      }
      choice.summary.alike = holding;
      band = holding[0];
    }
  }
  std::vector<int> preferred;
  if (band) preferred.push_back(*band);
  for (int t : tieBreaks) preferred.push_back(t);
  bool oneBand = true;
  for (int n = 0; n < ChannelCount; ++n) {
    if (slots[n].kind != SlotKind::Decoded) continue;
    const SlotFrequency* f = ChooseFrequency(slots[n], preferred);
    if (!f) {
      choice.settled = false;
      for (const SlotFrequency& reading : slots[n].found)
        if (reading.band >= 0) choice.apart.push_back(reading.band);
      std::sort(choice.apart.begin(), choice.apart.end());
      choice.apart.erase(std::unique(choice.apart.begin(), choice.apart.end()), choice.apart.end());
      return choice;
    }
    choice.chosen[n] = f;
    ++choice.summary.used;
    if (f->band < 0) ++choice.summary.outside;
    if (!band || !InBand(*f, *band)) oneBand = false;
  }
  // Bands alike settle nothing for the other parts of the image.
  if (choice.summary.used > 0 && oneBand && choice.summary.alike.empty())
    choice.summary.band = band;
  return choice;
}

const SlotFrequency* ChooseFrequency(const SlotDecode& slot, const std::vector<int>& preferred) {
  for (int band : preferred) {
    for (const SlotFrequency& f : slot.found) {
      if (InBand(f, band)) return &f;
    }
  }
  const SlotFrequency* inBand = nullptr;
  for (const SlotFrequency& f : slot.found) {
    if (f.band < 0) continue;
    if (inBand) return nullptr;
    inBand = &f;
  }
  if (inBand) return inBand;
  return slot.found.empty() ? nullptr : &slot.found.front();
}
