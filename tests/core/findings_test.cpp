// The findings of a list: band, synthesizer setting and raster, each from
// the frequency and its direction's band.
#include "core/image/findings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<FindingKind> Kinds(const std::vector<Finding>& findings) {
  std::vector<FindingKind> kinds;
  for (const Finding& f : findings) kinds.push_back(f.kind);
  return kinds;
}

TEST(FrequencyFindings, ByKind) {
  using K = FindingKind;
  const Band vhf2{146, 174}, uhf{440, 470};
  struct Case {
    const char* freq;
    bool receive;
    std::optional<Band> band;
    std::vector<FindingKind> kinds;
    const char* firstReason;
  };
  const Case cases[] = {
      {"0", false, std::nullopt, {}, ""},
      {"150.0", false, vhf2, {}, ""},
      {"146.0", false, vhf2, {}, ""},  // edges count as inside once a band is picked
      {"174.0", true, vhf2, {}, ""},
      {"160.0125", true, vhf2, {}, ""},  // on the 6.25 kHz raster
      {"468.0125", false, uhf, {}, ""},
      {"150.0", false, std::nullopt, {K::OutsideBand}, "buiten elke band"},
      {"175.0", false, vhf2, {K::OutsideBand}, "buiten de band 146-174 MHz"},
      {"300.0", false, vhf2, {K::OutsideBand, K::NoSetting}, "buiten de band 146-174 MHz"},
      {"100.0", false, std::nullopt, {K::OutsideBand, K::NoSetting}, "buiten elke band"},
      {"1E10", true, uhf, {K::OutsideBand, K::NoSetting}, "buiten de band 440-470 MHz"},
      {"160.0013", false, vhf2, {K::OffRaster}, "niet op het raster van 5 kHz"},
      // The 6.25 kHz point at 0.25 kHz below the kilohertz takes the 5 kHz step.
      {"146.00625", false, vhf2, {K::OffRaster}, "niet op het raster van 5 kHz"},
      {"150.0000005", true, vhf2, {}, ""},  // half a hertz off: within 1 Hz
      {"150.000002", true, vhf2, {K::OffRaster}, "niet op het raster van 5 kHz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freq);
    const std::vector<Finding> found = FrequencyFindings(7, c.receive, ParseFreq(c.freq), c.band);
    EXPECT_EQ(Kinds(found), c.kinds);
    if (!found.empty()) {
      EXPECT_EQ(found[0].reason.rfind(c.firstReason, 0), 0u) << found[0].reason;
      EXPECT_EQ(found[0].channel, 7);
      EXPECT_EQ(found[0].receive, c.receive);
    }
  }
}

TEST(FrequencyFindings, NoSettingSaysWhy) {
  const auto gap = FrequencyFindings(0, false, ParseFreq("250.0"), std::nullopt);
  ASSERT_EQ(gap.size(), 2u);
  EXPECT_EQ(gap[1].reason, "geen synthesizerinstelling: geen zendregel voor deze frequentie");
  const auto far = FrequencyFindings(0, true, ParseFreq("1E10"), std::nullopt);
  ASSERT_EQ(far.size(), 2u);
  EXPECT_EQ(far[1].reason, "geen synthesizerinstelling: delers buiten bereik");
  const auto raster = FrequencyFindings(0, false, ParseFreq("160.0013"), Band{146, 174});
  ASSERT_EQ(raster.size(), 1u);
  EXPECT_EQ(raster[0].reason, "niet op het raster van 5 kHz: het EPROM geeft 160.00000 MHz");
}

TEST(DirectionBand, TheFirstFrequencyInsideABandPicksIt) {
  ChannelTableRecord table;
  EXPECT_FALSE(DirectionBand(table, false).has_value());
  table.TxFreq[3] = ParseFreq("440.0");  // an edge picks nothing
  table.TxFreq[5] = ParseFreq("300.0");
  table.TxFreq[9] = ParseFreq("450.0");
  table.TxFreq[10] = ParseFreq("150.0");
  table.RxFreq[0] = ParseFreq("70.0");
  const std::optional<Band> tx = DirectionBand(table, false);
  ASSERT_TRUE(tx.has_value());
  EXPECT_EQ(tx->low, 440);
  EXPECT_EQ(DirectionBand(table, true)->low, 68);

  // 440 counts as inside the band it is the edge of; the others do not.
  EXPECT_EQ(BandSpread(table, false), "146-174 MHz: 1, 440-470 MHz: 2, buiten elke band: 1");
  EXPECT_EQ(BandSpread(table, true), "");
  const std::vector<Finding> all = ListFindings(table);
  ASSERT_EQ(all.size(), 3u);  // 300: band and setting; 150: band
  EXPECT_EQ(all[0].channel, 5);
  EXPECT_EQ(all[2].channel, 10);
}

}  // namespace
