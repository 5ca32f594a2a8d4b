// The way back from an EPROM image to a channel list: each slot read as the
// divider word it holds, and that word as the frequency that gives it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/files/list_format.h"
#include "core/freq/channel_list.h"
#include "core/freq/real6.h"
#include "core/image/eprom_image.h"

enum class SlotKind {
  Empty,        // eight 00h: no frequency
  Erased,       // eight FFh
  Undecodable,  // no frequency gives these bytes
  Decoded,
};

// A frequency for the slot's word: the text the list stores, and the
// frequency the word tunes (exact in units of 250 Hz, the finest step both
// rasters share). Where F5 makes the word from a text, that text; the
// tuned frequency's own text where it is one of them, else the shortest on
// a channel raster (69.28125 for the 5 kHz word of 69.28 MHz that F5 makes
// of it), else the shortest the entry screen takes. Where no text gives the
// word, the tuned frequency's text, whose word differs.
struct SlotFrequency {
  std::int64_t quarterKhz = 0;  // the tuned frequency
  Real6 value;                  // ParseFreq of text: what the list stores
  std::string text;             // its shortest decimal text in MHz, "145.5125"
  std::string tunedText;        // the tuned frequency's text; text differs where F5 rounds
  bool ownWord = true;          // F5 makes exactly the slot's word of text
  std::int64_t tenHz = 0;       // text's frequency in units of 10 Hz
  int band = -1;                // the first band of BandTable that holds text, -1 when none does
};

struct SlotDecode {
  SlotKind kind = SlotKind::Empty;
  std::string reason;  // why Undecodable
  // Decoded: those that lie in a band (two for UHF transmit words that fit
  // both), or where none does, those outside every band.
  std::vector<SlotFrequency> found;
};

// The slot of a channel or test channel: eight bytes, one 4-bit value each;
// receive slots with the bits of each value reversed. Every frequency is
// tried whose modulus and offset rule, each with its own condition on the
// frequency, turn the slot's dividers into it; a frequency counts when its
// own word has the same reference divider and the same main divider x
// modulus + swallow count, so that a swallow count carried into the main
// divider or kept equal to the modulus reads as the exact word does.
SlotDecode DecodeSlot(const std::uint8_t* slot, bool receive);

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

struct DirectionDecode {
  int used = 0;             // slots with a frequency
  int outside = 0;          // of them, those in no band
  std::optional<int> band;  // index into BandTable of the band that holds them all
  // Where two or more bands hold them all with the same texts (440 MHz lies
  // in two) and nothing settles which: those bands, and band stays empty.
  std::vector<int> alike;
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

// The frequency to take for a decoded slot: the one in the first of the
// preferred bands that holds one, else the one that lies in a band, else
// the first. Null when two lie in bands and no preferred band holds either.
const SlotFrequency* ChooseFrequency(const SlotDecode& slot, const std::vector<int>& preferred);
