// The channel list file: a headerless run of six-byte reals, transmit then
// receive per channel; 1536 bytes when written. The test-channel files
// share the format.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "channels/real6.h"

constexpr int ListFileBytes = 1536;

// DOS names are case-insensitive: the name of the file on disk that the
// full name stands for ("test.km3" finds TEST.km3 or TEST.KM3), or the full
// name itself when there is none. A directory part is kept as typed.
std::string FindListFile(const std::string& fullName);

// True when the file exists and opens for reading and writing (a read-only
// file counts as absent). Never reports an error of its own.
bool ListFileExists(const std::string& fullName);

enum class ListFileRead {
  Ok,
  Missing,  // cannot be opened for reading and writing
  Invalid,  // not a whole number of channels, or unreadable
};

// Reads the (transmit, receive) pairs of a list file, at most maxPairs; a
// longer file is read only that far. On Missing or Invalid, pairs is empty.
ListFileRead ReadChannelPairs(const std::string& fullName, std::vector<std::array<Real6, 2>>& pairs,
                              std::size_t maxPairs);
