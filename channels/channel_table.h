// The one channel list of the program: transmit and receive frequency in MHz
// of channels 0 to 127; 0 means no frequency in that direction.
#pragma once

#include <array>

#include "channels/real6.h"

constexpr int ChannelCount = 128;

struct ChannelTableRecord {
  std::array<Real6, ChannelCount> TxFreq{};
  std::array<Real6, ChannelCount> RxFreq{};
};

extern ChannelTableRecord ChannelTable;

// The two arrays by the names the screens use: TxFreq[n], RxFreq[n].
inline std::array<Real6, ChannelCount>& TxFreq = ChannelTable.TxFreq;
inline std::array<Real6, ChannelCount>& RxFreq = ChannelTable.RxFreq;

void ClearChannelTable();

// The table as last loaded, saved or cleared at start-up is kept, so that a
// hang-up can tell whether the user would lose typed work.
void MarkChannelTableKept();
bool ChannelTableChanged();
