/*
 * Converts between the bytes of a list file and channel frequencies. CheckListLength has to come
 * first: it sets the pair count that DecodeChannelPairs then reads without a bounds check of its
 * own. ParseListFile chains the two to fill a table, and ListFileImage goes the other way.
 */
#include "core/files/list_format.h"

#include <algorithm>

namespace {

constexpr int kRecordBytes = 6;

}  // namespace

ListFileRead CheckListLength(std::uint64_t fileBytes, std::size_t maxPairs, LongerFile longer,
                             std::size_t& pairCount) {
  pairCount = 0;
  if (fileBytes % ListPairBytes != 0) return ListFileRead::Invalid;
  const std::uint64_t pairs = fileBytes / ListPairBytes;
  // With maxPairs 128, 1548 bytes make 129 pairs: Invalid here, or cut to 128 under FirstPairs.
  if (pairs > maxPairs && longer == LongerFile::Invalid) return ListFileRead::Invalid;
  pairCount = static_cast<std::size_t>(std::min<std::uint64_t>(pairs, maxPairs));
  return ListFileRead::Ok;
}

std::vector<ChannelPair> DecodeChannelPairs(const std::uint8_t* data, std::size_t count) {
  std::vector<ChannelPair> pairs(count);
  for (std::size_t k = 0; k < count; ++k) {
    pairs[k][0] = Real6::FromBytes(data + k * ListPairBytes);
    pairs[k][1] = Real6::FromBytes(data + k * ListPairBytes + kRecordBytes);
  }
  return pairs;
}

ListFileRead ParseListFile(const std::uint8_t* data, std::size_t size, ChannelTableRecord& table) {
  std::size_t count = 0;
  if (CheckListLength(size, ChannelCount, LongerFile::Invalid, count) != ListFileRead::Ok)
    return ListFileRead::Invalid;
  // Reset only after the length check, so a rejected file leaves the table alone; channels from
  // count on stay 0.
  table = ChannelTableRecord{};
  const std::vector<ChannelPair> pairs = DecodeChannelPairs(data, count);
  for (std::size_t k = 0; k < count; ++k) {
    table.TxFreq[k] = pairs[k][0];
    table.RxFreq[k] = pairs[k][1];
  }
  return ListFileRead::Ok;
}

std::array<std::uint8_t, ListFileBytes> ListFileImage(const ChannelTableRecord& table) {
  std::array<std::uint8_t, ListFileBytes> image{};
  // Channel 1 puts transmit in bytes 12 to 17 and receive in 18 to 23.
  for (int k = 0; k < ChannelCount; ++k) {
    std::copy(table.TxFreq[k].bytes.begin(), table.TxFreq[k].bytes.end(),
              image.begin() + k * ListPairBytes);
    std::copy(table.RxFreq[k].bytes.begin(), table.RxFreq[k].bytes.end(),
              image.begin() + k * ListPairBytes + kRecordBytes);
  }
  return image;
}
