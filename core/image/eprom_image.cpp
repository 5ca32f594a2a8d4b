/*
 * Builds the image by turning frequencies into divider words and spreading each word over the
 * eight bytes of its slot. MakeEpromImage fills with FFh, packs the test slots of each direction
 * from the file that its lowest used channel calls for, and then packs the table. A test file that
 * gives nothing does not stop the channels from being packed; TestUse records it and FailedTest
 * finds it. The packing functions write only their own slots, so all other bytes keep what the
 * caller had there.
 */
#include "core/image/eprom_image.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "core/files/dos_names.h"
#include "core/text/ascii.h"

namespace {

// Skipped does not count as failed: the transmit direction that caused it is the one to report.
bool Failed(TestSlots slots) { return slots == TestSlots::Missing || slots == TestSlots::Invalid; }

TestUse PackTestDirection(EpromBytes& image, const ChannelTableRecord& table,
                          const TestChannelFiles& files, bool receive) {
  TestUse use;
  use.file = NeededTestFile(table, receive);
  // This return must precede the indexing, since -1 cast to size_t would lie far outside the
  // array.
  if (use.file < 0) return use;
  const TestChannelFile& file = files[static_cast<std::size_t>(use.file)];
  switch (file.read) {
    case ListFileRead::Ok:
      PackTestChannels(image, file.pairs, receive);
      use.slots = TestSlots::Packed;
      break;
    case ListFileRead::Missing:
      use.slots = TestSlots::Missing;
      break;
    case ListFileRead::Invalid:
      use.slots = TestSlots::Invalid;
      break;
  }
  return use;
}

}  // namespace

// For example Bh (1011) becomes Dh (1101); reversing twice gives the low four bits back.
std::uint8_t ReverseNibble(std::uint8_t value) {
  return static_cast<std::uint8_t>(((value & 1) << 3) | ((value & 2) << 1) | ((value & 4) >> 1) |
                                   ((value & 8) >> 3));
}

void PackSynthWord(EpromBytes& image, int n, bool receive, bool test, const SynthWord& w) {
  // The slot has room for 10 bits of the main divider, 7 of the swallow
  // count and 11 of the reference divider; higher bits are dropped.
  const std::uint32_t main = static_cast<std::uint16_t>(w.MainDivider) & 0x3FFu;
  const std::uint32_t swallow = static_cast<std::uint16_t>(w.SwallowCount) & 0x7Fu;
  const std::uint32_t reference = static_cast<std::uint16_t>(w.RefDivider) & 0x7FFu;
  // Main takes bits 2-11, swallow 12-18, reference 20-30; bits 0, 1, 19 and 31 stay 0. Main 1000,
  // swallow 5 and reference 512 give 20005FA0h, stored lowest digit first as 0, A, F, 5, 0, 0, 0,
  // 2; a receive slot holds 0, 5, F, A, 0, 0, 0, 4.
  std::uint32_t v = (main << 2) | (swallow << 12) | (reference << 20);
  // A receive slot: the bits of every 4-bit value reversed at once, as
  // ReverseNibble does to each (bit 0 with 3, 1 with 2).
  if (receive)
    v = ((v & 0x11111111u) << 3) | ((v & 0x22222222u) << 1) | ((v >> 1) & 0x22222222u) |
        ((v >> 3) & 0x11111111u);
  const int offset = SlotOffset(n, receive, test);
  // No byte written exceeds 0Fh, so a packed slot differs from an erased one even when its word is
  // all zeros.
  for (int k = 0; k < SlotBytes; ++k)
    image[offset + k] = static_cast<std::uint8_t>((v >> (4 * k)) & 0xFu);
}

EpromBytes ErasedEprom() {
  EpromBytes image;
  image.fill(0xFF);
  return image;
}

std::vector<UnsetChannel> PackChannelTable(EpromBytes& image, const ChannelTableRecord& table) {
  std::vector<UnsetChannel> unset;
  for (int n = 0; n < ChannelCount; ++n) {
    for (const bool receive : {false, true}) {
      const Real6& f = table.Direction(receive)[n];
      const std::optional<SynthWord> word = TryComputeSynthWord(f, receive);
      if (!word) unset.push_back(UnsetChannel{n, receive, f});
      // Written even without a word, so that no earlier content of the slot survives.
      PackSynthWord(image, n, receive, false, word.value_or(SynthWord{}));
    }
  }
  return unset;
}

void PackTestChannels(EpromBytes& image, const std::vector<ChannelPair>& pairs, bool receive) {
  // The limit protects the neighbouring area: transmit test slot 128 would start at 1400h, which
  // is receive test slot 0.
  const std::size_t count = std::min(pairs.size(), static_cast<std::size_t>(ChannelCount));
  for (std::size_t t = 0; t < count; ++t) {
    PackSynthWord(image, static_cast<int>(t), receive, true,
                  ComputeSynthWord(pairs[t][receive ? 1 : 0], receive));
  }
}

// The bounds belong to the upper range: exactly 100 MHz gives 1 and exactly 400 MHz gives 2. Zero
// would give 0, so NeededTestFile passes only a channel in use.
int TestFileIndexFor(const Real6& f) {
  if (f < synth::k100) return 0;
  if (f < synth::k400) return 1;
  return 2;
}

bool IsTestChannelFileName(std::string_view name) {
  return std::any_of(std::begin(TestFileNames), std::end(TestFileNames),
                     [&](const char* file) { return text::SameIgnoringCase(name, file); });
}

int LowestUsedChannel(const ChannelTableRecord& table, bool receive) {
  const auto& freqs = table.Direction(receive);
  for (int n = 0; n < ChannelCount; ++n) {
    if (!freqs[n].IsZero()) return n;
  }
  return -1;
}

int NeededTestFile(const ChannelTableRecord& table, bool receive) {
  const int lowest = LowestUsedChannel(table, receive);
  // The lowest channel alone decides: with channel 2 at 145 MHz as the first in use, the file is 1
  // even if channel 3 is at 430.
  return lowest < 0 ? -1 : TestFileIndexFor(table.Direction(receive)[lowest]);
}

// The pointer refers into this build and is valid only as long as it is.
const TestUse* EpromBuild::FailedTest() const {
  if (Failed(transmit.slots)) return &transmit;
  if (Failed(receive.slots)) return &receive;
  return nullptr;
}

EpromBuild MakeEpromImage(const ChannelTableRecord& table, const TestChannelFiles& files) {
  EpromBuild build;
  build.image.fill(0xFF);  // in place: no second 32 KB on the stack
  build.transmit = PackTestDirection(build.image, table, files, false);
  if (Failed(build.transmit.slots)) {
    // The file is still recorded, so the caller can tell which one was not used; a receive
    // direction without frequencies stays NotNeeded.
    build.receive.file = NeededTestFile(table, true);
    if (build.receive.file >= 0) build.receive.slots = TestSlots::Skipped;
  } else {
    build.receive = PackTestDirection(build.image, table, files, true);
  }
  // Channel slots end at 7FFh and test slots start at 1000h, so this overwrites none of the test
  // slots.
  build.unset = PackChannelTable(build.image, table);
  return build;
}
