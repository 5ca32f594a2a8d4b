#include "core/image/eprom_decode.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "core/freq/band_table.h"
#include "core/image/synth_word.h"

namespace {

constexpr int kSlotSize = 8;
constexpr int kReceiveOffset = 0x400;
constexpr int kTestOffset = 0x1000;
constexpr std::int64_t kPerMhz = 4000;  // 250 Hz units

constexpr std::int64_t kTenHzPerMhz = 100000;

// Edges count as inside, as they do once a band is picked: a frequency on
// the edge of two bands lies in both.
bool InBand(std::int64_t tenHz, int band) {
  return BandTable[band].low * kTenHzPerMhz <= tenHz &&
         tenHz <= BandTable[band].high * kTenHzPerMhz;
}
bool InBand(const SlotFrequency& f, int band) { return InBand(f.tenHz, band); }

int BandOfTenHz(std::int64_t tenHz) {
  for (int b = 0; b < static_cast<int>(BandTable.size()); ++b) {
    if (InBand(tenHz, b)) return b;
  }
  return -1;
}

// The shortest decimal text in MHz of a multiple of 10 Hz: "150",
// "145.5125", "150.01875".
std::string TextOfTenHz(std::int64_t tenHz) {
  char text[32];
  char* end = text + sizeof text;
  char* p = end;
  std::uint64_t magnitude = static_cast<std::uint64_t>(std::llabs(tenHz));
  std::uint64_t decimals = magnitude % kTenHzPerMhz;
  int places = 5;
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

// Its length, without writing it.
std::size_t TextLength(std::int64_t tenHz) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(std::llabs(tenHz));
  std::uint64_t decimals = magnitude % kTenHzPerMhz;
  std::size_t length = tenHz < 0 ? 1 : 0;
  if (decimals != 0) {
    std::size_t places = 5;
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

bool HoldsAll(const std::array<SlotDecode, ChannelCount>& slots, int band) {
  return std::all_of(slots.begin(), slots.end(), [&](const SlotDecode& s) {
    return s.kind != SlotKind::Decoded ||
           std::any_of(s.found.begin(), s.found.end(),
                       [&](const SlotFrequency& f) { return InBand(f, band); });
  });
}

struct DirectionChoice {
  std::array<const SlotFrequency*, ChannelCount> chosen{};
  std::array<bool, ChannelCount> outsideNamed{};  // no reading in the band named
  std::optional<int> named;
  DirectionDecode summary;
  bool settled = true;
  std::vector<int> apart;  // unsettled: the bands between which it could not choose
};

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

// All slots of a direction take one band: the one that holds them all, or
// the forced one; where two hold them all, the first of tieBreaks that is
// one of them.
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

std::array<SlotDecode, ChannelCount> DecodeArea(const EpromBytes& image, bool receive, bool test) {
  std::array<SlotDecode, ChannelCount> slots;
  const int base = (receive ? kReceiveOffset : 0) + (test ? kTestOffset : 0);
  for (int n = 0; n < ChannelCount; ++n)
    slots[n] = DecodeSlot(&image[base + kSlotSize * n], receive);
  return slots;
}

// An erased test slot is only a test-channel file shorter than 128 pairs.
void AddFindings(std::vector<DecodeFinding>& findings, const SlotDecode& slot,
                 const DirectionChoice& choice, bool receive, bool test, int n) {
  const SlotFrequency* chosen = choice.chosen[n];
  const auto add = [&](DecodeNote note, std::string detail) {
    DecodeFinding finding;
    finding.test = test;
    finding.channel = n;
    finding.receive = receive;
    finding.note = note;
    finding.detail = std::move(detail);
    if (note == DecodeNote::TunedApart) finding.tuned = chosen->tunedText;
    if (note == DecodeNote::OutsideNamed) finding.band = *choice.named;
    findings.push_back(std::move(finding));
  };
  if (slot.kind == SlotKind::Erased && !test) add(DecodeNote::Erased, "");
  if (slot.kind == SlotKind::Undecodable) add(DecodeNote::Undecodable, slot.reason);
  if (!chosen) return;
  if (chosen->band < 0) add(DecodeNote::OutsideBands, chosen->text);
  if (choice.outsideNamed[n]) add(DecodeNote::OutsideNamed, chosen->text);
  if (!chosen->ownWord) {
    add(DecodeNote::OtherWord, chosen->text);
  } else if (chosen->text != chosen->tunedText) {
    add(DecodeNote::TunedApart, chosen->text);
  }
}

Real6 ValueOf(const SlotFrequency* f) { return f ? f->value : Real6{}; }

}  // namespace

namespace {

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

// F5 picks the test-channel file by the range of a direction's lowest used
// channel: where the dump's test slots show which file it took, that
// channel's reading is one in that range, if the word has one.
void SettleByTestFile(std::array<SlotDecode, ChannelCount>& slots, const EpromBytes& image,
                      int base, bool receive, int file) {
  for (int n = 0; n < ChannelCount; ++n) {
    SlotDecode& s = slots[n];
    if (s.kind != SlotKind::Decoded) continue;
    const auto picks = [&](const SlotFrequency& f) { return TestFileIndexFor(f.value) == file; };
    std::vector<SlotFrequency> same;
    std::copy_if(s.found.begin(), s.found.end(), std::back_inserter(same), picks);
    if (same.empty()) {
      const SlotDecode every = ReadSlot(&image[base + kSlotSize * n], receive, true);
      std::copy_if(every.found.begin(), every.found.end(), std::back_inserter(same), picks);
    }
    if (!same.empty()) s.found = std::move(same);
    return;
  }
}

}  // namespace

SlotDecode DecodeSlot(const std::uint8_t* slot, bool receive) {
  return ReadSlot(slot, receive, false);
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

DecodeOutcome DecodeEpromImage(const EpromBytes& image, std::optional<int> transmitBand,
                               const TestFilesSeen& seen) {
  DecodeOutcome outcome;
  auto rxSlots = DecodeArea(image, true, false);
  auto txSlots = DecodeArea(image, false, false);
  if (seen.transmit) SettleByTestFile(txSlots, image, 0, false, *seen.transmit);
  if (seen.receive) SettleByTestFile(rxSlots, image, kReceiveOffset, true, *seen.receive);
  const auto testRxSlots = DecodeArea(image, true, true);
  const auto testTxSlots = DecodeArea(image, false, true);

  const DirectionChoice rx = ChooseDirection(rxSlots, std::nullopt, {});
  std::vector<int> txTies;
  if (rx.summary.band) txTies.push_back(*rx.summary.band);
  const DirectionChoice tx = ChooseDirection(txSlots, transmitBand, txTies);
  if (!rx.settled || !tx.settled) {
    outcome.unsettled = rx.settled ? "zendkanalen" : "ontvangkanalen";
    outcome.unsettledReceive = !rx.settled;
    outcome.unsettledBands = rx.settled ? tx.apart : rx.apart;
    return outcome;
  }
  // The test files were chosen by the range of the list's channels, so the
  // list's bands settle test words that fit two.
  std::vector<int> testRxTies, testTxTies;
  if (rx.summary.band) testRxTies.push_back(*rx.summary.band);
  if (tx.summary.band) testTxTies.push_back(*tx.summary.band);
  if (transmitBand) testTxTies.push_back(*transmitBand);
  const DirectionChoice testRx = ChooseDirection(testRxSlots, std::nullopt, testRxTies);
  if (testRx.summary.band) testTxTies.push_back(*testRx.summary.band);
  const DirectionChoice testTx = ChooseDirection(testTxSlots, std::nullopt, testTxTies);
  if (!testRx.settled || !testTx.settled) {
    outcome.unsettled = testRx.settled ? "zend-testkanalen" : "ontvang-testkanalen";
    outcome.unsettledReceive = !testRx.settled;
    outcome.unsettledBands = testRx.settled ? testTx.apart : testRx.apart;
    return outcome;
  }

  DecodedImage d;
  for (int n = 0; n < ChannelCount; ++n) {
    d.list.TxFreq[n] = ValueOf(tx.chosen[n]);
    d.list.RxFreq[n] = ValueOf(rx.chosen[n]);
  }
  int testCount = 0;
  for (int t = 0; t < ChannelCount; ++t) {
    if (testTxSlots[t].kind != SlotKind::Erased || testRxSlots[t].kind != SlotKind::Erased) {
      testCount = t + 1;
    }
  }
  for (int t = 0; t < testCount; ++t) {
    d.testPairs.push_back({ValueOf(testTx.chosen[t]), ValueOf(testRx.chosen[t])});
  }
  d.transmit = tx.summary;
  d.receive = rx.summary;
  d.testTransmit = testTx.summary;
  d.testReceive = testRx.summary;
  // Channel by channel, transmit before receive, as the list shows them.
  for (int n = 0; n < ChannelCount; ++n) {
    AddFindings(d.findings, txSlots[n], tx, false, false, n);
    AddFindings(d.findings, rxSlots[n], rx, true, false, n);
  }
  for (int t = 0; t < testCount; ++t) {
    AddFindings(d.findings, testTxSlots[t], testTx, false, true, t);
    AddFindings(d.findings, testRxSlots[t], testRx, true, true, t);
  }
  outcome.decoded = std::move(d);
  return outcome;
}
