/*
 * Reads an EPROM image back into frequencies in two steps: a slot is first decoded to its
 * candidate readings, then ChooseDirection takes one reading per slot so that a direction shares a
 * band where it can. The order matters: receive is settled before transmit, whose ties it breaks,
 * and both before the test slots. A direction that stays unsettled ends the work with its name and
 * bands but no decoded image. The choices point into the slot arrays, which must stay alive and
 * unchanged until values and findings are copied out.
 */
#include "core/image/eprom_decode.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// These three must agree with SlotBytes and SlotOffset, by which PackSynthWord lays the slots out.
constexpr int kSlotSize = 8;
constexpr int kReceiveOffset = 0x400;
constexpr int kTestOffset = 0x1000;

std::array<SlotDecode, ChannelCount> DecodeArea(const EpromBytes& image, bool receive, bool test) {
  std::array<SlotDecode, ChannelCount> slots;
  // The offsets add up: receive test slot 5 starts at 400h + 1000h + 8 * 5 = 1428h.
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
    // TunedApart is added only after the null check on chosen below, and outsideNamed is set only
    // along with named, so both dereferences hold.
    if (note == DecodeNote::TunedApart) finding.tuned = chosen->tunedText;
    if (note == DecodeNote::OutsideNamed) finding.band = *choice.named;
    findings.push_back(std::move(finding));
  };
  if (slot.kind == SlotKind::Erased && !test) add(DecodeNote::Erased, "");
  if (slot.kind == SlotKind::Undecodable) add(DecodeNote::Undecodable, slot.reason);
  // In a settled direction every Decoded slot has a reading, so null here means a slot of another
  // kind.
  if (!chosen) return;
  if (chosen->band < 0) add(DecodeNote::OutsideBands, chosen->text);
  if (choice.outsideNamed[n]) add(DecodeNote::OutsideNamed, chosen->text);
  // At most one of these two is reported: the tuned text is compared only when the word is the
  // frequency's own.
  if (!chosen->ownWord) {
    add(DecodeNote::OtherWord, chosen->text);
  } else if (chosen->text != chosen->tunedText) {
    add(DecodeNote::TunedApart, chosen->text);
  }
}

Real6 ValueOf(const SlotFrequency* f) { return f ? f->value : Real6{}; }

// F5 picks the test-channel file by the range of a direction's lowest used
// channel: where the dump's test slots show which file it took, that
// channel's reading is one in that range, if the word has one.
void SettleByTestFile(std::array<SlotDecode, ChannelCount>& slots, const EpromBytes& image,
                      int base, bool receive, int file) {
  for (int n = 0; n < ChannelCount; ++n) {
    SlotDecode& s = slots[n];
    if (s.kind != SlotKind::Decoded) continue;
    // A word that reads as 299.999 or 467.04 MHz keeps the first for file 1 (100 up to 400 MHz)
    // and the second for file 2.
    const auto picks = [&](const SlotFrequency& f) { return TestFileIndexFor(f.value) == file; };
    std::vector<SlotFrequency> same;
    std::copy_if(s.found.begin(), s.found.end(), std::back_inserter(same), picks);
    // None of the usual readings lies in the file's range, so the wider set is searched before
    // giving up; if that fails too, the slot stays as it was.
    if (same.empty()) {
      const SlotDecode every = DecodeSlotEveryOwn(&image[base + kSlotSize * n], receive);
      std::copy_if(every.found.begin(), every.found.end(), std::back_inserter(same), picks);
    }
    if (!same.empty()) s.found = std::move(same);
    // Only the lowest decoded channel says anything about the file. The others are left alone and
    // follow through the band they share with it.
    return;
  }
}

}  // namespace

DecodeOutcome DecodeEpromImage(const EpromBytes& image, std::optional<int> transmitBand,
                               const TestFilesSeen& seen) {
  DecodeOutcome outcome;
  auto rxSlots = DecodeArea(image, true, false);
  auto txSlots = DecodeArea(image, false, false);
  // This must come before ChooseDirection: it replaces a slot's found, and pointers taken into the
  // old one would dangle.
  if (seen.transmit) SettleByTestFile(txSlots, image, 0, false, *seen.transmit);
  if (seen.receive) SettleByTestFile(rxSlots, image, kReceiveOffset, true, *seen.receive);
  const auto testRxSlots = DecodeArea(image, true, true);
  const auto testTxSlots = DecodeArea(image, false, true);

  const DirectionChoice rx = ChooseDirection(rxSlots, std::nullopt, {});
  std::vector<int> txTies;
  // The band is empty when receive has no single one, for instance when two bands are alike;
  // transmit then gets no tie break.
  if (rx.summary.band) txTies.push_back(*rx.summary.band);
  const DirectionChoice tx = ChooseDirection(txSlots, transmitBand, txTies);
  // When both directions are unsettled, receive is the one named, as its band might settle
  // transmit.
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
  // The earlier entry wins. If band 3 was named but the list only fitted 2, the ties start 2, 3.
  if (transmitBand) testTxTies.push_back(*transmitBand);
  const DirectionChoice testRx = ChooseDirection(testRxSlots, std::nullopt, testRxTies);
  if (testRx.summary.band) testTxTies.push_back(*testRx.summary.band);
  // The named band is only a tie break here, not forced, so test slots never get an OutsideNamed
  // finding.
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
    // One side in use is enough, and an undecodable slot counts as in use. With only slots 0 and 5
    // in use testCount becomes 6, and the gaps between keep their place as default values.
    if (testTxSlots[t].kind != SlotKind::Erased || testRxSlots[t].kind != SlotKind::Erased) {
      testCount = t + 1;
    }
  }
  for (int t = 0; t < testCount; ++t) {
    // Transmit first, then receive, the order in which PackTestChannels indexes a pair.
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
  // Values and texts were copied into d, so nothing in the outcome points at the local slots.
  outcome.decoded = std::move(d);
  return outcome;
}
