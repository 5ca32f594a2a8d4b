#include "core/image/slot_decode.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/image/eprom_image.h"
#include "core/image/synth_word.h"
#include "core/image/ten_hz.h"

namespace {

constexpr int kSlotSize = 8;
constexpr std::int64_t kPerMhz = 4000;  // 250 Hz units

std::string ShortestText(std::int64_t quarterKhz) { return TextOfTenHz(quarterKhz * 25); }

// The slot's three fields as the slot holds them.
struct SlotWord {
  int refDivider, swallow, mainDivider;
};

bool MakesWord(const Real6& f, bool receive, const SlotWord& slot) {
  const std::optional<SynthWord> w = TryComputeSynthWord(f, receive);
  return w && (w->RefDivider & 0x7FF) == slot.refDivider &&
         (w->SwallowCount & 0x7F) == slot.swallow && (w->MainDivider & 0x3FF) == slot.mainDivider;
}

// The longest text the entry screen's field takes.
constexpr std::size_t kFieldWidth = 8;

// The text F5 makes exactly the slot's word of, near the tuned frequency:
// within half a step of it, as F5 rounds a typed frequency to its step. The
// tuned frequency's own text first, then the points of the two channel
// rasters, then any text the entry screen takes; each group shortest first,
// then nearest. Empty when none does.
std::string TextForWord(std::int64_t tunedTenHz, const std::string& tunedText, int step,
                        bool receive, const SlotWord& slot, Real6& value, std::int64_t& textTenHz) {
  value = ParseFreq(tunedText);
  if (MakesWord(value, receive, slot)) return tunedText;
  const auto tries = [&](std::int64_t tenHz) {
    const std::string text = TextOfTenHz(tenHz);
    value = ParseFreq(text);
    if (!MakesWord(value, receive, slot)) return std::string();
    textTenHz = tenHz;
    return text;
  };
  const std::int64_t reach = step * 25 / 2;                         // half a step, in 10 Hz
  std::vector<std::pair<std::size_t, std::int64_t>> raster, other;  // (length, distance)
  for (std::int64_t d = -reach; d <= reach; ++d) {
    const std::int64_t f = tunedTenHz + d;
    if (d == 0 || f == 0) continue;
    const std::size_t length = TextLength(f);
    if (f % 500 == 0 || f % 625 == 0) {
      raster.push_back({length, d});
    } else if (length <= kFieldWidth) {
      other.push_back({length, d});
    }
  }
  const auto order = [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    if (std::llabs(a.second) != std::llabs(b.second))
      return std::llabs(a.second) < std::llabs(b.second);
    return a.second < b.second;
  };
  for (auto* group : {&raster, &other}) {
    std::sort(group->begin(), group->end(), order);
    for (const auto& [length, d] : *group) {
      if (std::string text = tries(tunedTenHz + d); !text.empty()) return text;
    }
  }
  return {};
}

// One way a frequency becomes its synthesizer frequency X: the modulus
// and the offset for one range of the frequency, read backwards.
struct OffsetRule {
  bool receive;
  int modulus;
  std::int64_t offset;  // f = X + offset
  std::int64_t low;     // the rule holds for low < f < high, or low <= f
  bool lowIncluded;
  std::int64_t high;  // exclusive; 0 for no upper limit
};

constexpr std::int64_t Khz(std::int64_t khz) { return khz * kPerMhz / 1000; }
constexpr std::int64_t kNoLimit = INT64_MIN / 64;  // still whole in 10 Hz

// Transmit: X = f - 20 below 100, f + 20 between 100 and 200 and between 400
// and 440, f - 20 from 440 on; receive: X = f + 21.4 below 100, f - 21.4
// from 100 on. M = 64 (transmit) or 80 (receive) below 300, else 128.
constexpr OffsetRule kRules[] = {
    {false, 64, Khz(20000), kNoLimit, false, Khz(100000)},
    {false, 64, -Khz(20000), Khz(100000), false, Khz(200000)},
    {false, 128, -Khz(20000), Khz(400000), false, Khz(440000)},
    {false, 128, Khz(20000), Khz(440000), true, 0},
    {true, 80, -Khz(21400), kNoLimit, false, Khz(100000)},
    {true, 80, Khz(21400), Khz(100000), true, Khz(300000)},
    {true, 128, Khz(21400), Khz(300000), true, 0},
};

bool RuleHolds(const OffsetRule& rule, std::int64_t f) {
  if (rule.lowIncluded ? f < rule.low : f <= rule.low) return false;
  return rule.high == 0 || f < rule.high;
}

// Whether the rule holds somewhere from low to high, both in 10 Hz.
bool RuleReaches(const OffsetRule& rule, std::int64_t low, std::int64_t high) {
  if (rule.lowIncluded ? high < rule.low * 25 : high <= rule.low * 25) return false;
  return rule.high == 0 || low < rule.high * 25;
}

// The step in 250 Hz units that a reference divider stands for; 0 for none.
int StepOf(int refDivider, bool receive) {
  if (receive) return refDivider == 840 ? 20 : refDivider == 672 ? 25 : 0;
  return refDivider == 125 ? 20 : refDivider == 100 ? 25 : 0;
}

// Whether f's own word is the slot's: the same reference divider and the
// same division count.
bool GivesWord(const Real6& f, bool receive, int modulus, int refDivider, std::int64_t count) {
  const std::optional<SynthWord> w = TryComputeSynthWord(f, receive);
  if (!w) return false;
  const int ownModulus = f < synth::k300 ? (receive ? 80 : 64) : 128;
  if (ownModulus != modulus || (w->RefDivider & 0x7FF) != refDivider) return false;
  return static_cast<std::int64_t>(w->MainDivider) * modulus + w->SwallowCount == count;
}

SlotDecode Undecodable(std::string reason) {
  SlotDecode d;
  d.kind = SlotKind::Undecodable;
  d.reason = std::move(reason);
  return d;
}

// everyOwn: every reading whose text F5 makes the slot's word of, in a band
// or not; else the best kind there is.
SlotDecode ReadSlot(const std::uint8_t* slot, bool receive, bool everyOwn) {
  if (std::all_of(slot, slot + kSlotSize, [](std::uint8_t b) { return b == 0x00; })) return {};
  if (std::all_of(slot, slot + kSlotSize, [](std::uint8_t b) { return b == 0xFF; })) {
    SlotDecode erased;
    erased.kind = SlotKind::Erased;
    return erased;
  }
  std::uint32_t v = 0;
  for (int k = 0; k < kSlotSize; ++k) {
    if (slot[k] & 0xF0) return Undecodable("een byte heeft bits 4-7 gezet");
    const std::uint32_t nibble = receive ? ReverseNibble(slot[k]) : slot[k];
    v |= nibble << (4 * k);
  }
  // Bits 0-1 of byte 0 and bit 3 of bytes 4 and 7 hold nothing.
  if (v & 0x80080003u) return Undecodable("een ongebruikte bit is gezet");
  const int mainDivider = static_cast<int>((v >> 2) & 0x3FF);
  const int swallow = static_cast<int>((v >> 12) & 0x7F);
  const int refDivider = static_cast<int>(v >> 20);
  const int step = StepOf(refDivider, receive);
  const SlotWord word{refDivider, swallow, mainDivider};
  if (step == 0) {
    return Undecodable("referentiedeler " + std::to_string(refDivider) + " is geen " +
                       (receive ? "840 of 672" : "125 of 100"));
  }

  // Each rule's reading: the frequency the word tunes by it, and a text
  // within half a step that F5 makes the word of. The text is what counts,
  // so a tuned frequency just past the rule's edge (100 MHz for 99.999
  // transmit) still has one.
  const std::int64_t reach = step * 25 / 2;  // half a step, in 10 Hz
  const auto read = [&](const OffsetRule& rule, std::optional<SlotFrequency>& out) {
    const std::int64_t count = static_cast<std::int64_t>(mainDivider) * rule.modulus + swallow;
    const std::int64_t f = count * step + rule.offset;
    SlotFrequency found;
    found.quarterKhz = f;
    found.tunedText = ShortestText(f);
    std::int64_t textTenHz = f * 25;
    found.text = TextForWord(f * 25, found.tunedText, step, receive, word, found.value, textTenHz);
    if (found.text.empty()) {
      // No text gives the word; the tuned frequency's gives one that tunes
      // the same, if any does.
      if (f == 0 || !RuleHolds(rule, f)) return;
      found.text = found.tunedText;
      found.value = ParseFreq(found.text);
      found.ownWord = false;
      if (!GivesWord(found.value, receive, rule.modulus, refDivider, count)) return;
    }
    found.band = BandOfTenHz(textTenHz);
    found.tenHz = textTenHz;
    out = std::move(found);
  };
  // Which rules can give a text, and whether one lies near a band: those
  // are read first, as checking a word is the costly part.
  struct Reading {
    const OffsetRule* rule;
    bool nearBand;
  };
  std::vector<Reading> readings;
  for (const OffsetRule& rule : kRules) {
    if (rule.receive != receive) continue;
    const std::int64_t f =
        (static_cast<std::int64_t>(mainDivider) * rule.modulus + swallow) * step + rule.offset;
    const std::int64_t low = f * 25 - reach, high = f * 25 + reach;  // 10 Hz
    if (!RuleReaches(rule, low, high)) continue;
    const std::int64_t mhz300 = 300 * kTenHzPerMhz;
    if (rule.modulus == 128 ? high < mhz300 : low >= mhz300) continue;
    readings.push_back({&rule, BandOfTenHz(low) >= 0 || BandOfTenHz(high) >= 0});
  }

  // A text whose own word is the slot's comes before any other, then one
  // in a band.
  std::vector<SlotFrequency> classes[4];  // own in a band, own, other in a band, other
  const auto take = [&](bool nearBand) {
    for (const Reading& r : readings) {
      if (r.nearBand != nearBand) continue;
      std::optional<SlotFrequency> found;
      read(*r.rule, found);
      if (!found) continue;
      auto& group = classes[(found->ownWord ? 0 : 2) + (found->band >= 0 ? 0 : 1)];
      if (std::none_of(group.begin(), group.end(),
                       [&](const SlotFrequency& other) { return other.text == found->text; }))
        group.push_back(std::move(*found));
    }
  };
  take(true);
  if (everyOwn || classes[0].empty()) take(false);
  if (everyOwn) {
    classes[0].insert(classes[0].end(), classes[1].begin(), classes[1].end());
    classes[1].clear();
    classes[2].clear();
    classes[3].clear();
  }
  for (auto& group : classes) {
    if (group.empty()) continue;
    SlotDecode decoded;
    decoded.kind = SlotKind::Decoded;
    decoded.found = std::move(group);
    return decoded;
  }
  return Undecodable("geen frequentie geeft dit woord");
}

}  // namespace

SlotDecode DecodeSlot(const std::uint8_t* slot, bool receive) {
  return ReadSlot(slot, receive, false);
}

SlotDecode DecodeSlotEveryOwn(const std::uint8_t* slot, bool receive) {
  return ReadSlot(slot, receive, true);
}
