// The list file format on bytes, as the tool and the fuzz targets feed it.
#include "core/files/list_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A pair takes 12 bytes, so 1536 is exactly 128 pairs and 1548 is one too many. 18 and 1530 end
// halfway through a pair. An empty file is a valid list without channels.
TEST(ParseListFile, WholePairsUpTo128) {
  struct Case {
    std::size_t size;
    bool ok;
  };
  const Case cases[] = {{0, true},    {12, true},    {6, false},    {18, false},
                        {1536, true}, {1548, false}, {1530, false}, {1524, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<std::uint8_t> bytes(c.size);
    // The pattern repeats every 7 bytes, which does not divide 6 or 12, so neighbouring values
    // differ and a swapped or shifted one shows.
    for (std::size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<std::uint8_t>(0x81 + i % 7);
    ChannelTableRecord table;
    table.TxFreq[127] = ParseFreq("450.0");  // shows whether the table was touched
    const ListFileRead read = ParseListFile(bytes.data(), bytes.size(), table);
    EXPECT_EQ(read == ListFileRead::Ok, c.ok);
    if (!c.ok) {
      EXPECT_EQ(FormatFreq(table.TxFreq[127]), "450.0000");
      continue;
    }
    const std::size_t pairs = c.size / 12;
    for (std::size_t k = 0; k < ChannelCount; ++k) {
      // Channels past the end of the file must become zero, not keep their old value: with 1524
      // bytes, 127 pairs, the 450.0 set in channel 127 has to go.
      const Real6 tx = k < pairs ? Real6::FromBytes(&bytes[12 * k]) : Real6{};
      const Real6 rx = k < pairs ? Real6::FromBytes(&bytes[12 * k + 6]) : Real6{};
      EXPECT_EQ(table.TxFreq[k].bytes, tx.bytes) << k;
      EXPECT_EQ(table.RxFreq[k].bytes, rx.bytes) << k;
    }
  }
}

TEST(CheckListLength, LongerTestFilesGiveTheirFirstPairs) {
  // Starts at 99 so that both the 128 and the final 0 must have been written by the call. 1560
  // bytes are 130 pairs; 1561 is no whole number of pairs.
  std::size_t count = 99;
  EXPECT_EQ(CheckListLength(1560, 128, LongerFile::FirstPairs, count), ListFileRead::Ok);
  EXPECT_EQ(count, 128u);
  EXPECT_EQ(CheckListLength(1560, 128, LongerFile::Invalid, count), ListFileRead::Invalid);
  EXPECT_EQ(CheckListLength(1561, 128, LongerFile::FirstPairs, count), ListFileRead::Invalid);
  EXPECT_EQ(count, 0u);
}

TEST(ListFileImage, RoundTripsThroughTheParser) {
  ChannelTableRecord table;
  table.TxFreq[0] = ParseFreq("145.5");
  table.RxFreq[2] = ParseFreq("70.25");
  // A negative value has to survive as well, since the file holds the raw six bytes.
  table.RxFreq[127] = ParseFreq("-1");
  const auto image = ListFileImage(table);
  ChannelTableRecord back;
  ASSERT_EQ(ParseListFile(image.data(), image.size(), back), ListFileRead::Ok);
  for (int k = 0; k < ChannelCount; ++k) {
    EXPECT_EQ(back.TxFreq[k].bytes, table.TxFreq[k].bytes);
    EXPECT_EQ(back.RxFreq[k].bytes, table.RxFreq[k].bytes);
  }
}

}  // namespace
