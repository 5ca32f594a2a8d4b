// A channel list as a value: transmit and receive frequency in MHz of
// channels 0 to 127; 0 means no frequency in that direction.
#pragma once

#include <array>

#include "core/freq/real6.h"

constexpr int ChannelCount = 128;

struct ChannelTableRecord {
  std::array<Real6, ChannelCount> TxFreq{};
  std::array<Real6, ChannelCount> RxFreq{};

  const std::array<Real6, ChannelCount>& Direction(bool receive) const {
    return receive ? RxFreq : TxFreq;
  }
};
