/*
 * Fills both directions of the channel table with nonzero bytes, clears it and inspects the raw
 * storage, because a value with exponent 0 can still hide leftover bytes.
 */
#include "channels/channel_table.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

Real6 Bytes(std::uint8_t first, std::uint8_t rest) {
  Real6 r;
  r.bytes[0] = first;
  for (int i = 1; i < 6; ++i) {
    r.bytes[i] = rest;
  }
  return r;
}

TEST(ChannelTable, ClearSetsEveryByteToZero) {
  // 128 channels * 2 directions * 6 bytes, so the record has no padding.
  static_assert(sizeof(ChannelTableRecord) == 1536);
  for (int n = 0; n < ChannelCount; ++n) {
    TxFreq[n] = Bytes(0x88, 0x33);
    RxFreq[n] = Bytes(0x00, 0x9A);  // exponent 0 with junk behind it
  }
  ClearChannelTable();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&ChannelTable);
  for (std::size_t i = 0; i < sizeof ChannelTable; ++i) {
    ASSERT_EQ(bytes[i], 0) << "byte " << i;
  }
}

}  // namespace
