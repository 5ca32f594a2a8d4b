/*
 * Holds the channel list and a snapshot of it; comparing the two tells whether a frequency differs
 * from the snapshot.
 */
#include "channels/channel_table.h"

ChannelTableRecord ChannelTable;

namespace {
ChannelTableRecord kept;

bool SameBytes(const std::array<Real6, ChannelCount>& a, const std::array<Real6, ChannelCount>& b) {
  // Compares stored bytes, so a value changed and then put back counts as unchanged.
  for (int n = 0; n < ChannelCount; ++n)
    if (a[n].bytes != b[n].bytes) return false;
  return true;
}
}  // namespace

void ClearChannelTable() { ChannelTable = ChannelTableRecord{}; }

void MarkChannelTableKept() { kept = ChannelTable; }

bool ChannelTableChanged() {
  return !SameBytes(ChannelTable.TxFreq, kept.TxFreq) ||
         !SameBytes(ChannelTable.RxFreq, kept.RxFreq);
}
