#include "core/image/ten_hz.h"

#include <gtest/gtest.h>

namespace {

// Trailing zeros of the decimals go, the whole part stays, the sign leads;
// the length is the text's without writing it.
TEST(TenHz, ShortestText) {
  struct Case {
    std::int64_t tenHz;
    const char* text;
  };
  const Case cases[] = {
      {15000000, "150"}, {14551250, "145.5125"}, {15001875, "150.01875"}, {1, "0.00001"},
      {0, "0"},          {-752000, "-7.52"},     {-2000000000, "-20000"}, {43999900, "439.999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextOfTenHz(c.tenHz), c.text) << c.tenHz;
    EXPECT_EQ(TextLength(c.tenHz), std::string(c.text).size()) << c.tenHz;
  }
}

// Both edges inside: 440 MHz in 405-440 and 440-470, the first of them first.
TEST(TenHz, Bands) {
  EXPECT_EQ(BandOfTenHz(44000000), 2);
  EXPECT_TRUE(TenHzInBand(44000000, 3));
  EXPECT_EQ(BandOfTenHz(6800000), 0);
  EXPECT_EQ(BandOfTenHz(6799999), -1);
  EXPECT_EQ(BandOfTenHz(47000001), -1);
}

}  // namespace
