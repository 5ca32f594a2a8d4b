#include "core/image/eprom_decode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/freq/band_table.h"
#include "core/image/synth_word.h"

namespace {

using Image = EpromBytes;

// The image F5 builds from a table, without test-channel files.
Image ImageOf(const ChannelTableRecord& table) { return MakeEpromImage(table, {}).image; }

ChannelTableRecord Table(const std::vector<const char*>& tx, const std::vector<const char*>& rx) {
  ChannelTableRecord table;
  for (std::size_t n = 0; n < tx.size(); ++n) table.TxFreq[n] = ParseFreq(tx[n]);
  for (std::size_t n = 0; n < rx.size(); ++n) table.RxFreq[n] = ParseFreq(rx[n]);
  return table;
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
