// The radio's 32 KB EPROM as it is built before it goes out: 8-byte slots of
// channels and test channels, FFh elsewhere. Everything here works on values;
// the F5 screen keeps the program's one image and shows the findings.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/files/list_format.h"
#include "core/freq/channel_list.h"
#include "core/freq/real6.h"
#include "core/image/synth_word.h"

constexpr int EpromSize = 32768;

// Offset 0 first; it goes out at address 8000h.
using EpromBytes = std::array<std::uint8_t, EpromSize>;

// Bits 0-3 in reversed order; bits 4-7 of the result are 0.
std::uint8_t ReverseNibble(std::uint8_t value);

// Writes the slot of channel or test channel n (0 to 127) at 8n, + 400h for
// receive, + 1000h for a test channel; one 4-bit value per byte, receive
// slots with each value's bits reversed.
void PackSynthWord(EpromBytes& image, int n, bool receive, bool test, const SynthWord& w);

// Where that slot starts, and its size.
constexpr int SlotBytes = 8;
constexpr int SlotOffset(int n, bool receive, bool test) {
  return SlotBytes * n + (receive ? 0x400 : 0) + (test ? 0x1000 : 0);
}

// Whether two images hold the same slot at offset.
inline bool SameSlot(const EpromBytes& a, const EpromBytes& b, int offset) {
  return std::equal(a.begin() + offset, a.begin() + offset + SlotBytes, b.begin() + offset);
}

// Every byte FFh, as an erased EPROM.
EpromBytes ErasedEprom();

// A channel of the table for which no word could be computed; its slot
// holds 0, 0, 0.
struct UnsetChannel {
  int channel;
  bool receive;
  Real6 freq;
};

// Packs transmit then receive of channels 0 to 127, each word computed once,
// and names every channel, in that order, that got no word.
std::vector<UnsetChannel> PackChannelTable(EpromBytes& image, const ChannelTableRecord& table);

// Packs the test channels of one direction from the (transmit, receive)
// pairs of a test-channel file: pair t goes into test slot t, the pairs after
// the 128th are left out.
void PackTestChannels(EpromBytes& image, const std::vector<ChannelPair>& pairs, bool receive);

// The three test-channel files, by the range of a direction's lowest used
// channel: below 100 MHz, below 400 MHz, from 400 MHz on.
constexpr int TestFileCount = 3;
inline constexpr const char* TestFileNames[TestFileCount] = {"VHF1TEST.KM3", "VHF2TEST.KM3",
                                                             "UHFTEST.KM3"};
int TestFileIndexFor(const Real6& f);
// Whether a list file name, in any case, is that of a test-channel file.
bool IsTestChannelFileName(std::string_view name);

// The lowest channel with a frequency in that direction, -1 when none has.
int LowestUsedChannel(const ChannelTableRecord& table, bool receive);

// The test-channel file a direction needs (an index into TestFileNames), -1
// when the direction has no frequency at all.
int NeededTestFile(const ChannelTableRecord& table, bool receive);

// A test-channel file as read: its first 128 pairs when it could be read.
struct TestChannelFile {
  ListFileRead read = ListFileRead::Missing;
  std::vector<ChannelPair> pairs;
};
using TestChannelFiles = std::array<TestChannelFile, TestFileCount>;

// What became of a direction's test slots.
enum class TestSlots {
  NotNeeded,  // the direction has no frequency
  Packed,
  Missing,  // its file could not be opened
  Invalid,  // its file is not a whole number of channels or cannot be read
  Skipped,  // the transmit file gave nothing, so the receive part did not run
};

struct TestUse {
  int file = -1;  // index into TestFileNames, -1 when not needed
  TestSlots slots = TestSlots::NotNeeded;
};

struct EpromBuild {
  EpromBytes image;
  std::vector<UnsetChannel> unset;  // in channel order, transmit first
  TestUse transmit, receive;

  // The direction whose file gave nothing, the one message F5 shows; null
  // when both were packed or not needed.
  const TestUse* FailedTest() const;
};

// The whole image: FFh, the test slots of transmit and then receive from
// the files each needs (a transmit file that gives nothing skips the receive
// part), then the channels. Only the files NeededTestFile names are looked at.
EpromBuild MakeEpromImage(const ChannelTableRecord& table, const TestChannelFiles& files);
