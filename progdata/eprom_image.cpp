/*
 * Encodes divider settings as nibbles in the shared EpromImage. PackChannelTable and
 * PackTestChannels compute a word per channel and leave the placing to PackSynthWord. The packers
 * write only their own slots, so ClearEpromImage has to run first if the rest is to read FFh.
 */
#include "progdata/eprom_image.h"

#include <algorithm>
#include <cstddef>

#include "channels/channel_table.h"

std::array<std::uint8_t, EpromSize> EpromImage;

namespace {

constexpr int kReceiveOffset = 0x400;
constexpr int kTestOffset = 0x1000;
constexpr int kSlotSize = 8;

}  // namespace

std::uint8_t ReverseNibble(std::uint8_t value) {
  return static_cast<std::uint8_t>(((value & 1) << 3) | ((value & 2) << 1) | ((value & 4) >> 1) |
                                   ((value & 8) >> 3));
}

void PackSynthWord(int n, bool receive, bool test, const SynthWord& w) {
  // The slot has room for 10 bits of the main divider, 7 of the swallow
  // count and 11 of the reference divider; higher bits are dropped.
  const std::uint32_t main = static_cast<std::uint16_t>(w.MainDivider) & 0x3FFu;
  const std::uint32_t swallow = static_cast<std::uint16_t>(w.SwallowCount) & 0x7Fu;
  const std::uint32_t reference = static_cast<std::uint16_t>(w.RefDivider) & 0x7FFu;
  // Bits 0, 1, 19 and 31 stay 0. A main divider of 1 alone gives v = 4, so the slot's first byte
  // is 4, or 2 when reversed for receive.
  const std::uint32_t v = (main << 2) | (swallow << 12) | (reference << 20);
  // Transmit slot 127 ends at 3FFh, right below the receive slots; a larger n would run into them.
  const int offset = kSlotSize * n + (receive ? kReceiveOffset : 0) + (test ? kTestOffset : 0);
  for (int k = 0; k < kSlotSize; ++k) {
    const auto nibble = static_cast<std::uint8_t>((v >> (4 * k)) & 0xFu);
    EpromImage[offset + k] = receive ? ReverseNibble(nibble) : nibble;
  }
}

void ClearEpromImage() { EpromImage.fill(0xFF); }

std::optional<UnsetChannel> PackChannelTable() {
  std::optional<UnsetChannel> first;
  for (int n = 0; n < ChannelCount; ++n) {
    for (const bool receive : {false, true}) {
      const Real6& f = receive ? RxFreq[n] : TxFreq[n];
      const std::optional<SynthWord> word = TryComputeSynthWord(f, receive);
      // Only the first failure is kept; packing goes on, with a default word in the failed slot.
      if (!word && !first) first = UnsetChannel{n, receive, f};
      PackSynthWord(n, receive, false, word.value_or(SynthWord{}));
    }
  }
  return first;
}

void PackTestChannels(const std::vector<std::array<Real6, 2>>& pairs, bool receive) {
  // Without the limit, transmit pair 128 would land at 1400h, on receive test slot 0.
  const std::size_t count = std::min(pairs.size(), static_cast<std::size_t>(ChannelCount));
  for (std::size_t t = 0; t < count; ++t) {
    PackSynthWord(static_cast<int>(t), receive, true,
                  ComputeSynthWord(pairs[t][receive ? 1 : 0], receive));
  }
}

const char* TestChannelFileFor(const Real6& f) {
  if (f < synth::k100) return "VHF1TEST.KM3";
  if (f < synth::k400) return "VHF2TEST.KM3";
  return "UHFTEST.KM3";
}

int LowestUsedChannel(bool receive) {
  const auto& freqs = receive ? RxFreq : TxFreq;
  for (int n = 0; n < ChannelCount; ++n) {
    if (!freqs[n].IsZero()) return n;
  }
  return -1;
}
