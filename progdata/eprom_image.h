// The radio's 32 KB EPROM as it is built in memory before it goes out as
// Intel HEX: 8-byte slots of channels and test channels, FFh elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "channels/real6.h"
#include "progdata/synth_word.h"

constexpr int EpromSize = 32768;

extern std::array<std::uint8_t, EpromSize> EpromImage;

// Bits 0-3 in reversed order; bits 4-7 of the result are 0.
std::uint8_t ReverseNibble(std::uint8_t value);

// Writes the slot of channel or test channel n (0 to 127) at 8n, + 400h for
// receive, + 1000h for a test channel; one 4-bit value per byte, receive
// slots with each value's bits reversed.
void PackSynthWord(int n, bool receive, bool test, const SynthWord& w);

// Every byte FFh, as an erased EPROM.
void ClearEpromImage();

// A channel of the table for which no word could be computed; its slot
// holds 0, 0, 0.
struct UnsetChannel {
  int channel;
  bool receive;
  Real6 freq;
};

// Packs transmit then receive of channels 0 to 127 from the ChannelTable and
// names the first channel, in that order, that got no word.
std::optional<UnsetChannel> PackChannelTable();

// Packs the test channels of one direction from the (transmit, receive)
// pairs of a test-channel file: pair t goes into test slot t, the pairs after
// the 128th are left out.
void PackTestChannels(const std::vector<std::array<Real6, 2>>& pairs, bool receive);

// The test-channel file for a direction whose lowest used channel has
// frequency f: below 100 MHz, below 400 MHz, from 400 MHz on.
const char* TestChannelFileFor(const Real6& f);

// The lowest channel with a frequency in that direction, -1 when none has.
int LowestUsedChannel(bool receive);
