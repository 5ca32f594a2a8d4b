// The way back from an EPROM image to a channel list: each slot read as the
// divider word it holds, and that word as the frequency that gives it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/files/list_format.h"
#include "core/freq/channel_list.h"
#include "core/image/band_settling.h"
#include "core/image/eprom_image.h"
#include "core/image/slot_decode.h"

enum class DecodeNote {
  Erased,
  Undecodable,
  OutsideBands,
  OtherWord,     // F5 writes another word for the frequency (detail: its text)
  TunedApart,    // the word tunes tuned, not the list's detail
  OutsideNamed,  // the transmit band named cannot hold it (band: that band)
};

struct DecodeFinding {
  bool test = false;
  int channel = 0;
  bool receive = false;
  DecodeNote note = DecodeNote::Erased;
  std::string detail;  // the reason, or the frequency's text
  std::string tuned;   // TunedApart: the text of the frequency the word tunes
  int band = -1;       // OutsideNamed: the band named
};

struct DecodedImage {
  ChannelTableRecord list;
  std::vector<ChannelPair> testPairs;  // up to the last test slot in use
  DirectionDecode transmit, receive, testTransmit, testReceive;
  std::vector<DecodeFinding> findings;  // channels in order, transmit before receive, then tests
};

struct DecodeOutcome {
  std::optional<DecodedImage> decoded;
  // When empty: the words of a part read as other frequencies in each of two
  // bands and nothing settles which; names the part ("zendkanalen",
  // "ontvangkanalen", "zend-testkanalen" or "ontvang-testkanalen").
  std::string unsettled;
  bool unsettledReceive = false;    // a receive part: the transmit band named cannot settle it
  std::vector<int> unsettledBands;  // the bands, as indexes into BandTable
};

// transmitBand: 2 or 3, the index of 405-440 or 440-470 in BandTable, the
// band to take for transmit words that fit both UHF bands; without it such a
// list is settled by the receive band, else not at all. Where it cannot hold
// every transmit channel but another band can, that band is taken and each
// channel it cannot hold is reported.
//
// seen: the test-channel file (an index into TestFileNames) each direction's
// test slots were packed from, where the caller knows it. F5 picks that file
// by the range of the direction's lowest used channel, so it settles which
// reading that channel takes (299.999 MHz receive or its twin 467.04).
struct TestFilesSeen {
  std::optional<int> transmit, receive;
};
DecodeOutcome DecodeEpromImage(const EpromBytes& image,
                               std::optional<int> transmitBand = std::nullopt,
                               const TestFilesSeen& seen = {});
