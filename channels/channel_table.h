// The one channel list of the program, shared by all screens.
#pragma once

#include <array>

#include "core/freq/channel_list.h"

extern ChannelTableRecord ChannelTable;

// The two arrays by the names the screens use: TxFreq[n], RxFreq[n].
inline std::array<Real6, ChannelCount>& TxFreq = ChannelTable.TxFreq;
inline std::array<Real6, ChannelCount>& RxFreq = ChannelTable.RxFreq;

void ClearChannelTable();

// The table as last loaded, saved or cleared at start-up is kept, so that a
// hang-up can tell whether the user would lose typed work.
void MarkChannelTableKept();
bool ChannelTableChanged();
