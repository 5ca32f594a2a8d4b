// What is wrong with a channel list before it goes into an EPROM: a
// frequency outside its direction's band, one without a synthesizer
// setting, one off its step raster, and a direction spread over bands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/freq/band_table.h"
#include "core/freq/channel_list.h"
#include "core/freq/real6.h"

enum class FindingKind { OutsideBand, NoSetting, OffRaster };

struct Finding {
  int channel;
  bool receive;
  Real6 freq;
  FindingKind kind;
  std::string reason;  // short, Dutch: "buiten de band 146-174 MHz"
};

// The band of a direction as the entry screen would have picked it: the
// first frequency in channel order that lies strictly inside a band.
std::optional<Band> DirectionBand(const ChannelTableRecord& table, bool receive);

// The findings of one frequency (none for 0), in the order band, setting,
// raster.
std::vector<Finding> FrequencyFindings(int channel, bool receive, const Real6& f,
                                       const std::optional<Band>& band);

// Every finding of the table: channel by channel, transmit before receive.
std::vector<Finding> ListFindings(const ChannelTableRecord& table);

// Empty when all frequencies of the direction lie in its band; otherwise
// how they spread: "146-174 MHz: 3, 405-440 MHz: 1, buiten elke band: 2".
std::string BandSpread(const ChannelTableRecord& table, bool receive);

// "150.0000" without the blanks FormatFreq puts in front.
std::string FreqText(const Real6& f);
