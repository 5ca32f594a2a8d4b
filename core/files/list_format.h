// The channel list file on bytes: a headerless run of six-byte reals,
// transmit then receive per channel; 1536 bytes when written. The
// test-channel files share the format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/freq/channel_list.h"
#include "core/freq/real6.h"

constexpr int ListFileBytes = 1536;
constexpr int ListPairBytes = 12;

// One channel as a file holds it: transmit, then receive.
using ChannelPair = std::array<Real6, 2>;

enum class ListFileRead {
  Ok,
  Missing,  // cannot be opened
  Invalid,  // not a whole number of channels, too long, or unreadable
};

// What a file of more than maxPairs pairs gives: a list file cannot be
// loaded whole, while a test-channel file gives its first pairs.
enum class LongerFile { Invalid, FirstPairs };

// Whether a file of that many bytes may be read, and how many pairs it gives
// then (at most maxPairs).
ListFileRead CheckListLength(std::uint64_t fileBytes, std::size_t maxPairs, LongerFile longer,
                             std::size_t& pairCount);

// The pairs held by the first 12 * count bytes.
std::vector<ChannelPair> DecodeChannelPairs(const std::uint8_t* data, std::size_t count);

// A whole list file's bytes into a table: at most 128 pairs, channels the
// file does not reach are 0. On Invalid, table is left as it was.
ListFileRead ParseListFile(const std::uint8_t* data, std::size_t size, ChannelTableRecord& table);

// The file bytes of a table: all 128 channels, empty ones as zero records.
std::array<std::uint8_t, ListFileBytes> ListFileImage(const ChannelTableRecord& table);
