#include "channels/channel_table.h"

ChannelTableRecord ChannelTable;

void ClearChannelTable() { ChannelTable = ChannelTableRecord{}; }
