#include "core/image/eprom_decode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/freq/band_table.h"
#include "core/image/synth_word.h"

namespace {

using Slot = std::array<std::uint8_t, 8>;
using Image = EpromBytes;

Slot SlotOf(const SynthWord& w, bool receive) {
  Image image = ErasedEprom();
  PackSynthWord(image, 0, receive, false, w);
  Slot s;
  std::copy_n(image.begin() + (receive ? 0x400 : 0), 8, s.begin());
  return s;
}

std::vector<std::string> Found(const SlotDecode& d) {
  std::vector<std::string> texts;
  for (const SlotFrequency& f : d.found) texts.push_back(f.text);
  return texts;
}

// The image F5 builds from a table, without test-channel files.
Image ImageOf(const ChannelTableRecord& table) { return MakeEpromImage(table, {}).image; }

ChannelTableRecord Table(const std::vector<const char*>& tx, const std::vector<const char*>& rx) {
  ChannelTableRecord table;
  for (std::size_t n = 0; n < tx.size(); ++n) table.TxFreq[n] = ParseFreq(tx[n]);
  for (std::size_t n = 0; n < rx.size(); ++n) table.RxFreq[n] = ParseFreq(rx[n]);
  return table;
}

// The slots worked out for the image, read back.
TEST(DecodeSlot, WorkedSlots) {
  struct Case {
    Slot slot;
    bool receive;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {{0x0C, 0x04, 0x08, 0x00, 0x01, 0x0D, 0x07, 0x00}, false, {"150"}},
      {{0x02, 0x00, 0x0A, 0x01, 0x04, 0x01, 0x02, 0x0C}, true, {"150"}},
      {{0x08, 0x00, 0x07, 0x02, 0x00, 0x04, 0x06, 0x00}, false, {"160.0125"}},
      {{0x02, 0x0E, 0x05, 0x01, 0x0A, 0x01, 0x02, 0x0C}, true, {"450"}},
  };
  for (const Case& c : cases) {
    const SlotDecode d = DecodeSlot(c.slot.data(), c.receive);
    EXPECT_EQ(d.kind, SlotKind::Decoded);
    EXPECT_EQ(Found(d), c.found);
  }
}

// The words of the synthesizer's worked table give their frequencies back;
// UHF transmit words whose X lies from 425 to 450 MHz also read as the
// frequency 40 MHz away, a word off its raster reads as the frequency it
// stands for, and one outside the bands as what its other modulus makes of
// it where that lies in a band. (The other modulus nearly always gives a
// frequency outside every band as well; those count only where no
// frequency in a band has the word.)
TEST(DecodeSlot, SynthesizerWords) {
  struct Case {
    const char* f;
    bool receive;
    SynthWord word;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"70.0", false, {125, 16, 156}, {"70"}},
      {"70.0", true, {840, 40, 228}, {"70"}},
      {"85.0125", true, {672, 66, 212}, {"85.0125"}},
      {"150.0", false, {125, 16, 531}, {"150"}},
      {"150.0", true, {840, 40, 321}, {"150"}},
      {"160.0125", false, {100, 2, 450}, {"160.0125"}},
      {"160.0125", true, {672, 18, 277}, {"160.0125"}},
      {"420.0", false, {125, 64, 687}, {"420", "460"}},
      {"420.0", true, {840, 104, 622}, {"420"}},
      {"440.0", false, {125, 32, 656}, {"440"}},
      {"450.0", false, {125, 112, 671}, {"410", "450"}},
      {"450.0", true, {840, 88, 669}, {"450"}},
      {"468.0125", false, {100, 2, 560}, {"428.0125", "468.0125"}},
      {"439.5", false, {125, 124, 717}, {"439.5"}},
      {"299.995", true, {840, 39, 696}, {"467.035"}},
      {"300.0", true, {840, 40, 435}, {"195.6", "300"}},
      {"150.00625", false, {125, 17, 531}, {"150.005"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.f) + (c.receive ? " receive" : " transmit"));
    const SynthWord w = ComputeSynthWord(ParseFreq(c.f), c.receive);
    ASSERT_EQ(w.RefDivider, c.word.RefDivider);
    ASSERT_EQ(w.SwallowCount, c.word.SwallowCount);
    ASSERT_EQ(w.MainDivider, c.word.MainDivider);
    EXPECT_EQ(Found(DecodeSlot(SlotOf(c.word, c.receive).data(), c.receive)), c.found);
  }
}

// Words of texts the band check lets through with /S or that import takes:
// a text whose own word is the slot's comes first, also where the word
// tunes a frequency just past its rule's edge (99.999 transmit tunes 100,
// 439.998 tunes 440 by the rule that ends below it) and where another
// reading lies in no band either but only by a word F5 never writes.
TEST(DecodeSlot, TextsOutsideTheBandsOrOffTheRaster) {
  struct Case {
    const char* typed;
    bool receive;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"99.999", false, {"99.999"}},   {"100.001", false, {"100.001"}},
      {"439.998", false, {"439.999"}}, {"378.3", true, {"378.3"}},
      {"299.999", true, {"467.04"}},   {"199.999", false, {"419.84", "459.84"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const SynthWord w = ComputeSynthWord(ParseFreq(c.typed), c.receive);
    const SlotDecode d = DecodeSlot(SlotOf(w, c.receive).data(), c.receive);
    ASSERT_EQ(d.kind, SlotKind::Decoded) << d.reason;
    EXPECT_EQ(Found(d), c.found);
    for (const SlotFrequency& f : d.found) {
      EXPECT_TRUE(f.ownWord) << f.text;
      const SynthWord back = ComputeSynthWord(f.value, c.receive);
      EXPECT_EQ(SlotOf(back, c.receive), SlotOf(w, c.receive)) << f.text;
    }
  }
}

// A swallow count kept equal to M (71.0 MHz receive) or carried into the
// main divider (412.0 MHz transmit) reads as F5 writes it. The other form
// of 71.0 MHz receive is the word F5 makes of 71.001, a text off the raster
// that rounds to it: that text, so that the list gives the word back.
TEST(DecodeSlot, CarriedAndKeptSwallowCounts) {
  const SynthWord kept = ComputeSynthWord(ParseFreq("71.0"), true);
  EXPECT_EQ(kept.SwallowCount, 80);
  EXPECT_EQ(Found(DecodeSlot(SlotOf(kept, true).data(), true)), std::vector<std::string>{"71"});
  const SlotDecode other = DecodeSlot(SlotOf({840, 0, 231}, true).data(), true);
  EXPECT_EQ(Found(other), std::vector<std::string>{"71.001"});
  EXPECT_EQ(other.found[0].tunedText, "71");
  EXPECT_TRUE(other.found[0].ownWord);

  const SynthWord carried = ComputeSynthWord(ParseFreq("412.0"), false);
  EXPECT_EQ(carried.SwallowCount, 0);
  EXPECT_EQ(carried.MainDivider, 675);
  EXPECT_EQ(Found(DecodeSlot(SlotOf(carried, false).data(), false)),
            (std::vector<std::string>{"412", "452"}));
}

TEST(DecodeSlot, SlotsWithoutAFrequency) {
  struct Case {
    const char* name;
    Slot slot;
    bool receive;
    SlotKind kind;
    std::string reason;
  };
  const Case cases[] = {
      {"zeros", {0, 0, 0, 0, 0, 0, 0, 0}, false, SlotKind::Empty, ""},
      {"erased", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, SlotKind::Erased, ""},
      {"high bits",
       {0x1C, 0x04, 0x08, 0x00, 0x01, 0x0D, 0x07, 0x00},
       false,
       SlotKind::Undecodable,
       "een byte heeft bits 4-7 gezet"},
      {"unused bit",
       {0x0D, 0x04, 0x08, 0x00, 0x01, 0x0D, 0x07, 0x00},
       false,
       SlotKind::Undecodable,
       "een ongebruikte bit is gezet"},
      {"transmit reference 300", SlotOf({300, 16, 531}, false), false, SlotKind::Undecodable,
       "referentiedeler 300 is geen 125 of 100"},
      {"receive with a transmit reference", SlotOf({125, 40, 321}, true), true,
       SlotKind::Undecodable, "referentiedeler 125 is geen 840 of 672"},
      // X 160-240 MHz: no offset rule of transmit gives it.
      {"no frequency has the word", SlotOf({100, 0, 250}, false), false, SlotKind::Undecodable,
       "geen frequentie geeft dit woord"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SlotDecode d = DecodeSlot(c.slot.data(), c.receive);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.reason, c.reason);
    EXPECT_TRUE(d.found.empty());
  }
}

// UHF transmit words that fit both bands take the band of the other
// transmit channels, else the receive band, else the one named.
TEST(DecodeEpromImage, ChoosesTheTransmitBand) {
  struct Case {
    const char* name;
    ChannelTableRecord table;
    std::optional<int> option;
    std::vector<std::string> tx;  // empty: unsettled
    std::optional<int> band;
  };
  const Case cases[] = {
      {"one channel only band 4 holds", Table({"450", "442"}, {"150"}), {}, {"450", "442"}, 3},
      {"one channel only band 3 holds", Table({"450", "435"}, {}), {}, {"410", "435"}, 2},
      {"settled by the receive band", Table({"450", "460"}, {"460"}), {}, {"450", "460"}, 3},
      {"receive band 3", Table({"410", "420"}, {"410"}), {}, {"410", "420"}, 2},
      {"unsettled", Table({"450"}, {"150"}), {}, {}, {}},
      {"named 440-470", Table({"450"}, {"150"}), 3, {"450"}, 3},
      {"named 405-440", Table({"450"}, {"150"}), 2, {"410"}, 2},
      {"the option outweighs the receive band", Table({"450"}, {"460"}), 2, {"410"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeOutcome out = DecodeEpromImage(ImageOf(c.table), c.option);
    if (c.tx.empty()) {
      EXPECT_FALSE(out.decoded);
      EXPECT_EQ(out.unsettled, "zendkanalen");
      continue;
    }
    ASSERT_TRUE(out.decoded) << out.unsettled;
    for (std::size_t n = 0; n < c.tx.size(); ++n) {
      EXPECT_EQ(out.decoded->list.TxFreq[n], ParseFreq(c.tx[n])) << n;
    }
    EXPECT_EQ(out.decoded->transmit.band, c.band);
    EXPECT_EQ(out.decoded->transmit.used, static_cast<int>(c.tx.size()));
  }
}

// 440 MHz lies in 405-440 and in 440-470 and reads the same in each: a
// direction of such channels is taken as it is, both bands named, and
// settles no other part; where the bands give other texts nothing changes.
TEST(DecodeEpromImage, ChannelsOnTheEdgeOfTwoBands) {
  struct Case {
    const char* name;
    ChannelTableRecord table;
    std::optional<int> option;
    std::string unsettled;  // empty: decoded
    std::vector<int> txAlike, rxAlike;
  };
  const std::vector<int> both = {2, 3};
  const Case cases[] = {
      {"receive 439.999 and 440", Table({}, {"439.999", "440"}), 2, "", {}, both},
      {"receive 440 only", Table({"150"}, {"440", "440"}), {}, "", {}, both},
      {"transmit 440 only", Table({"440"}, {}), {}, "", both, {}},
      {"both directions at 440", Table({"440"}, {"440"}), {}, "", both, both},
      {"receive 440 settles no transmit word", Table({"450"}, {"440"}), {}, "zendkanalen", {}, {}},
      {"transmit 440 beside 450", Table({"440", "450"}, {}), {}, "zendkanalen", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image = ImageOf(c.table);
    const DecodeOutcome out = DecodeEpromImage(image, c.option);
    EXPECT_EQ(out.unsettled, c.unsettled);
    if (!c.unsettled.empty()) {
      EXPECT_FALSE(out.decoded);
      EXPECT_FALSE(out.unsettledReceive);
      EXPECT_EQ(out.unsettledBands, both);
      continue;
    }
    ASSERT_TRUE(out.decoded);
    EXPECT_TRUE(out.decoded->list.TxFreq == c.table.TxFreq);
    EXPECT_EQ(out.decoded->transmit.alike, c.txAlike);
    EXPECT_EQ(out.decoded->receive.alike, c.rxAlike);
    if (!c.rxAlike.empty()) {
      EXPECT_FALSE(out.decoded->receive.band);
    }
    const Image again = ImageOf(out.decoded->list);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x800, again.begin()));
  }
}

// Erased, undecodable and out-of-band slots are reported in channel order;
// the list keeps the others.
TEST(DecodeEpromImage, ReportsSlotsItCannotTakeWhole) {
  Image image = ImageOf(Table({"150", "150", "150"}, {"150", "250", "150"}));
  std::fill_n(image.begin() + 8, 8, 0xFF);  // channel 1 transmit erased
  image[0x400 + 16] |= 0x10;                // channel 2 receive damaged
  const DecodeOutcome out = DecodeEpromImage(image);
  ASSERT_TRUE(out.decoded);
  const DecodedImage& d = *out.decoded;
  ASSERT_EQ(d.findings.size(), 3u);
  EXPECT_EQ(d.findings[0].channel, 1);
  EXPECT_EQ(d.findings[0].note, DecodeNote::Erased);
  EXPECT_FALSE(d.findings[0].receive);
  EXPECT_EQ(d.findings[1].channel, 1);
  EXPECT_EQ(d.findings[1].note, DecodeNote::OutsideBands);
  EXPECT_EQ(d.findings[1].detail, "250");
  EXPECT_EQ(d.findings[2].channel, 2);
  EXPECT_EQ(d.findings[2].note, DecodeNote::Undecodable);
  EXPECT_TRUE(d.list.TxFreq[1].IsZero());
  EXPECT_TRUE(d.list.RxFreq[2].IsZero());
  EXPECT_EQ(d.list.RxFreq[1], ParseFreq("250"));
  EXPECT_EQ(d.transmit.used, 2);
  EXPECT_EQ(d.transmit.band, 1);
  EXPECT_EQ(d.receive.used, 2);
  EXPECT_FALSE(d.receive.band);  // 150 and 250 lie in no one band
}

// The test area reads as a list of its own, up to its last slot in use;
// where both UHF bands hold every transmit test word, the list's transmit
// band settles which.
TEST(DecodeEpromImage, TestChannels) {
  Image image = ImageOf(Table({"460"}, {"460"}));
  std::vector<ChannelPair> pairs = {{ParseFreq("450"), ParseFreq("455")},
                                    {ParseFreq("460"), ParseFreq("445")},
                                    {ParseFreq("465"), ParseFreq("0")}};
  PackTestChannels(image, pairs, false);
  PackTestChannels(image, pairs, true);
  const DecodeOutcome out = DecodeEpromImage(image);
  ASSERT_TRUE(out.decoded);
  const DecodedImage& d = *out.decoded;
  ASSERT_EQ(d.testPairs.size(), 3u);
  EXPECT_EQ(d.testPairs[0][0], ParseFreq("450"));
  EXPECT_EQ(d.testPairs[0][1], ParseFreq("455"));
  EXPECT_EQ(d.testPairs[1][0], ParseFreq("460"));
  EXPECT_EQ(d.testPairs[2][0], ParseFreq("465"));
  EXPECT_TRUE(d.testPairs[2][1].IsZero());
  EXPECT_EQ(d.testTransmit.used, 3);
  EXPECT_TRUE(d.findings.empty());
}

// Words F5 never writes: a swallow count of M or more, and a main divider
// one lower with the swallow count M higher. Each reads as the frequency it
// tunes, marked: its own text gives another word.
TEST(DecodeSlot, WordsF5NeverWrites) {
  struct Case {
    const char* name;
    SynthWord word;
    bool receive;
    const char* text;
  };
  const Case cases[] = {
      {"receive, swallow count 120 of M 80", {840, 120, 320}, true, "150"},
      {"receive, swallow count 100", {840, 100, 320}, true, "149.9"},
      {"transmit, swallow count 64 of M 64", {125, 80, 530}, false, "150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SlotDecode d = DecodeSlot(SlotOf(c.word, c.receive).data(), c.receive);
    ASSERT_EQ(d.kind, SlotKind::Decoded);
    ASSERT_EQ(d.found.size(), 1u);
    EXPECT_EQ(d.found[0].text, c.text);
    EXPECT_FALSE(d.found[0].ownWord);
  }
}

// A band's edges in Hz.
std::int64_t LowHz(int band) { return std::int64_t{BandTable[band].low} * 1000000; }
std::int64_t HighHz(int band) { return std::int64_t{BandTable[band].high} * 1000000; }

// Every frequency a technician can type on either raster, in every band and
// both directions: the image F5 makes of it decodes to a list that makes
// the same image again. Where F5 rounds the typed frequency to the 5 kHz
// step (the 6.25 kHz points 0.25 kHz past a whole kHz), the list holds the
// typed text, and the report says where the word tunes.
TEST(DecodeEpromImage, EveryTypedRasterFrequencyRebuildsItsImage) {
  int apart = 0;
  for (int band = 0; band < 4; ++band) {
    for (const std::int64_t step : {5000, 6250}) {
      std::vector<std::int64_t> points;
      for (std::int64_t hz = LowHz(band); hz <= HighHz(band); hz += step) points.push_back(hz);
      for (std::size_t first = 0; first < points.size(); first += ChannelCount) {
        ChannelTableRecord table;
        for (std::size_t n = 0; n < ChannelCount && first + n < points.size(); ++n) {
          char text[32];
          std::snprintf(text, sizeof text, "%lld.%06lld",
                        static_cast<long long>(points[first + n] / 1000000),
                        static_cast<long long>(points[first + n] % 1000000));
          table.TxFreq[n] = table.RxFreq[n] = ParseFreq(text);
        }
        const Image image = ImageOf(table);
        const DecodeOutcome out =
            DecodeEpromImage(image, band >= 2 ? std::optional(band) : std::nullopt);
        ASSERT_TRUE(out.decoded) << band << " " << points[first];
        const Image again = ImageOf(out.decoded->list);
        ASSERT_TRUE(std::equal(image.begin(), image.begin() + 0x800, again.begin()))
            << band << " " << step << " " << points[first];
        for (const DecodeFinding& f : out.decoded->findings) {
          ASSERT_EQ(f.note, DecodeNote::TunedApart) << f.detail;
          EXPECT_EQ(points[first + f.channel] % 1000, 250) << f.detail;
          ++apart;
        }
      }
    }
  }
  EXPECT_GT(apart, 0);
}

// One of them: 69.28125 MHz transmit, whose word tunes 69.28 MHz.
TEST(DecodeEpromImage, TypedTextThatF5Rounds) {
  const Image image = ImageOf(Table({"69.28125"}, {}));
  const DecodeOutcome out = DecodeEpromImage(image);
  ASSERT_TRUE(out.decoded);
  EXPECT_EQ(out.decoded->list.TxFreq[0], ParseFreq("69.28125"));
  ASSERT_EQ(out.decoded->findings.size(), 1u);
  EXPECT_EQ(out.decoded->findings[0].note, DecodeNote::TunedApart);
  EXPECT_EQ(out.decoded->findings[0].detail, "69.28125");
  EXPECT_EQ(out.decoded->findings[0].tuned, "69.28");
}

// --zend-band names a band that cannot hold a transmit channel: the list
// keeps one band where another holds them all, and each channel the band
// named cannot hold is reported.
TEST(DecodeEpromImage, TransmitBandNamedThatCannotHoldAChannel) {
  struct Case {
    const char* name;
    ChannelTableRecord table;
    int option;
    std::vector<std::string> tx;
    std::optional<int> band;
    std::vector<int> outside;
  };
  const Case cases[] = {
      {"412 fits both, 435 only 405-440", Table({"412", "435"}, {}), 3, {"412", "435"}, 2, {1}},
      {"435 and 442 in no one band", Table({"435", "442"}, {}), 3, {"435", "442"}, {}, {0}},
      {"the band named holds them", Table({"412", "450"}, {}), 3, {"452", "450"}, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeOutcome out = DecodeEpromImage(ImageOf(c.table), c.option);
    ASSERT_TRUE(out.decoded);
    for (std::size_t n = 0; n < c.tx.size(); ++n)
      EXPECT_EQ(out.decoded->list.TxFreq[n], ParseFreq(c.tx[n])) << n;
    EXPECT_EQ(out.decoded->transmit.band, c.band);
    std::vector<int> outside;
    for (const DecodeFinding& f : out.decoded->findings) {
      if (f.note != DecodeNote::OutsideNamed) continue;
      outside.push_back(f.channel);
      EXPECT_EQ(f.band, c.option);
    }
    EXPECT_EQ(outside, c.outside);
  }
}

// The shortest decimal text of a frequency on either raster, in MHz.
std::string Text(std::int64_t hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(hz / 1000000),
                static_cast<long long>(hz % 1000000));
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// Random lists of in-band frequencies on both rasters, in every band of
// both directions: the decoded list builds the same channel slots again,
// and is the list itself where its transmit band was not a guess. The
// points of the 6.25 kHz raster whose part below 1 kHz is 0.25 kHz are
// left out: they take the 5 kHz step, so their word stands for another
// frequency.
TEST(DecodeEpromImage, RandomListsRoundTrip) {
  std::mt19937 random(3712);
  int unsettled = 0, settledByReceive = 0;
  for (int round = 0; round < 400; ++round) {
    ChannelTableRecord table;
    int bands[2];
    for (int dir = 0; dir < 2; ++dir) {
      const int band = bands[dir] = static_cast<int>(random() % 4);
      const std::int64_t step = random() % 2 ? 5000 : 6250;
      const int used = 1 + static_cast<int>(random() % 128);
      for (int k = 0; k < used; ++k) {
        const int n = static_cast<int>(random() % ChannelCount);
        const std::int64_t span = (HighHz(band) - LowHz(band)) / step;
        const std::int64_t hz = LowHz(band) + step * (1 + random() % (span - 1));
        if (hz % 1000 == 250) continue;
        (dir ? table.RxFreq : table.TxFreq)[n] = ParseFreq(Text(hz));
      }
    }
    const Image image = ImageOf(table);
    DecodeOutcome out = DecodeEpromImage(image);
    if (!out.decoded) {
      ++unsettled;
      ASSERT_GE(bands[0], 2);
      out = DecodeEpromImage(image, bands[0]);
    } else if (bands[0] >= 2 && out.decoded->receive.band == out.decoded->transmit.band) {
      ++settledByReceive;
    }
    ASSERT_TRUE(out.decoded) << round;
    const Image again = ImageOf(out.decoded->list);
    ASSERT_TRUE(std::equal(image.begin(), image.begin() + 0x800, again.begin())) << round;
    if (out.decoded->transmit.band == bands[0]) {
      EXPECT_TRUE(out.decoded->list.TxFreq == table.TxFreq) << round;
    }
    EXPECT_TRUE(out.decoded->list.RxFreq == table.RxFreq) << round;
    const bool anyReceive = std::any_of(table.RxFreq.begin(), table.RxFreq.end(),
                                        [](const Real6& f) { return !f.IsZero(); });
    EXPECT_EQ(out.decoded->receive.band, anyReceive ? std::optional<int>(bands[1]) : std::nullopt)
        << round;
    EXPECT_TRUE(out.decoded->findings.empty()) << round;
  }
  EXPECT_GT(unsettled, 0);
  EXPECT_GT(settledByReceive, 0);
}

}  // namespace
