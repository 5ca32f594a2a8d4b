/*
 * Checks how synthesizer words are laid out in an EPROM image and how channel tables, test channel
 * lists and whole builds fill it. A slot is eight bytes of one nibble each, and it sits at 8 times
 * the channel, plus 0x400 for receive and 0x1000 for test channels. The tests start from an erased
 * image of 0xFF, pack into it, then compare the slots written and the ranges around them that must
 * still read 0xFF. Unused channels pack as 0x00, so zero and erased bytes mean different things
 * throughout. The later tests go from choosing a test file by frequency to the outcome
 * MakeEpromImage reports for each direction.
 */
#include "core/image/eprom_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Slot = std::array<std::uint8_t, 8>;

Slot SlotAt(const EpromBytes& image, int offset) {
  Slot s;
  for (int i = 0; i < 8; ++i) s[i] = image[offset + i];
  return s;
}

// True when every byte of [from, to) holds value.
bool AllBytes(const EpromBytes& image, int from, int to, std::uint8_t value) {
  // The range is half open, so an empty one gives true; the slot at offset 0 relies on this when
  // the bytes before it are checked.
  for (int o = from; o < to; ++o) {
    if (image[o] != value) return false;
  }
  return true;
}

// Transmit is element 0 and receive element 1, the order in which PackTestChannels picks by its
// receive flag.
std::array<Real6, 2> Pair(const char* tx, const char* rx) { return {ParseFreq(tx), ParseFreq(rx)}; }

// GoogleTest builds a new fixture for each test, so every test begins with an erased image and an
// empty table.
class EpromImageTest : public ::testing::Test {
 protected:
  // The :: is needed because the member name hides the free function; without it the call would
  // look for a two-argument member and not compile.
  Slot SlotAt(int offset) const { return ::SlotAt(image, offset); }
  bool AllBytes(int from, int to, std::uint8_t value) const {
    return ::AllBytes(image, from, to, value);
  }

  EpromBytes image = ErasedEprom();
  ChannelTableRecord table;
  // These references bind to members of table, so table has to be declared before them.
  std::array<Real6, ChannelCount>& TxFreq = table.TxFreq;
  std::array<Real6, ChannelCount>& RxFreq = table.RxFreq;
};

TEST(ReverseNibble, ReversesTheLowFourBits) {
  struct Case {
    std::uint8_t in, out;
  };
  // The last three rows have high bits set, which are dropped before reversing: 0x1A keeps 1010,
  // which becomes 0101, or 5.
  const Case cases[] = {{0x0, 0x0},  {0x1, 0x8},  {0x2, 0x4}, {0x3, 0xC}, {0x4, 0x2},
                        {0x5, 0xA},  {0x6, 0x6},  {0x8, 0x1}, {0xE, 0x7}, {0xF, 0xF},
                        {0x1A, 0x5}, {0xF0, 0x0}, {0xFF, 0xF}};
  for (const Case& c : cases) EXPECT_EQ(ReverseNibble(c.in), c.out) << int(c.in);
}

// A receive slot holds the transmit slot's bytes, each with its 4 bits
// reversed, for any word: negative and oversized fields included.
TEST_F(EpromImageTest, ReceiveSlotIsTheTransmitSlotReversed) {
  // A fixed seed gives the same words on each run, so a failing index i can be reproduced.
  std::mt19937 random(712);
  for (int i = 0; i < 2000; ++i) {
    // The cast keeps 16 bits, so about half the fields come out negative and most exceed the width
    // their slot has for them.
    const SynthWord w{static_cast<std::int16_t>(random()), static_cast<std::int16_t>(random()),
                      static_cast<std::int16_t>(random())};
    const int n = static_cast<int>(random() % ChannelCount);
    const bool test = i % 2 == 0;
    // Both slots of channel n are rewritten on each pass, so the image needs no erasing between
    // passes.
    PackSynthWord(image, n, false, test, w);
    PackSynthWord(image, n, true, test, w);
    const int tx = 8 * n + (test ? 0x1000 : 0);
    for (int k = 0; k < 8; ++k)
      ASSERT_EQ(image[tx + 0x400 + k], ReverseNibble(image[tx + k])) << i << " byte " << k;
  }
}

// The third field goes first with 10 bits, then the second with 7 and the first with 11, low
// nibbles leading. For {125, 16, 531}: the low two bits of 531 are 3, shifted left by two to 0x0C;
// the rest, 132 or 0x84, gives 4, 8; 16 or 0x10 gives 0, 1; 125 or 0x07D gives D, 7, 0.
TEST_F(EpromImageTest, PackSynthWordSlots) {
  struct Case {
    const char* name;
    int n;
    bool receive, test;
    SynthWord word;
    int offset;
    Slot bytes;
  };
  // Receive rows hold the same layout with each nibble reversed: 321 starts as 1 shifted to 4,
  // stored as 2. Negative fields are cut from two's complement: -530 in 10 bits is 494, whose low
  // two bits give 8 and whose rest, 123 or 0x7B, gives B, 7.
  const Case cases[] = {
      {"ch 0 tx 150.0",
       0,
       false,
       false,
       {125, 16, 531},
       0x000,
       {0x0C, 0x04, 0x08, 0x00, 0x01, 0x0D, 0x07, 0x00}},
      {"ch 0 rx 150.0",
       0,
       true,
       false,
       {840, 40, 321},
       0x400,
       {0x02, 0x00, 0x0A, 0x01, 0x04, 0x01, 0x02, 0x0C}},
      {"ch 1 tx 160.0125",
       1,
       false,
       false,
       {100, 2, 450},
       0x008,
       {0x08, 0x00, 0x07, 0x02, 0x00, 0x04, 0x06, 0x00}},
      {"ch 127 rx 450.0",
       127,
       true,
       false,
       {840, 88, 669},
       0x7F8,
       {0x02, 0x0E, 0x05, 0x01, 0x0A, 0x01, 0x02, 0x0C}},
      {"test 0 tx",
       0,
       false,
       true,
       {125, 16, 531},
       0x1000,
       {0x0C, 0x04, 0x08, 0x00, 0x01, 0x0D, 0x07, 0x00}},
      {"test 127 rx",
       127,
       true,
       true,
       {840, 88, 669},
       0x17F8,
       {0x02, 0x0E, 0x05, 0x01, 0x0A, 0x01, 0x02, 0x0C}},
      // -1 in every field: only 10, 7 and 11 low bits are kept.
      {"all ones tx",
       3,
       false,
       false,
       {-1, -1, -1},
       0x018,
       {0x0C, 0x0F, 0x0F, 0x0F, 0x07, 0x0F, 0x0F, 0x07}},
      {"all ones rx",
       3,
       true,
       false,
       {-1, -1, -1},
       0x418,
       {0x03, 0x0F, 0x0F, 0x0F, 0x0E, 0x0F, 0x0F, 0x0E}},
      // -150 MHz transmit: 125, -16, -530.
      {"negative tx",
       2,
       false,
       false,
       {125, -16, -530},
       0x010,
       {0x08, 0x0B, 0x07, 0x00, 0x07, 0x0D, 0x07, 0x00}},
      {"high bits dropped",
       4,
       false,
       false,
       {0x7FFF, 0x0F80, 0x7C00},
       0x020,
       {0, 0, 0, 0, 0, 0x0F, 0x0F, 0x07}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Erasing for each case lets the two range checks below prove that nothing outside the one
    // slot was written.
    image = ErasedEprom();
    PackSynthWord(image, c.n, c.receive, c.test, c.word);
    EXPECT_EQ(SlotAt(c.offset), c.bytes);
    EXPECT_TRUE(AllBytes(0, c.offset, 0xFF));
    EXPECT_TRUE(AllBytes(c.offset + 8, EpromSize, 0xFF));
  }
}

TEST_F(EpromImageTest, EmptyTableGivesZeroSlotsAndNoUnsetChannel) {
  EXPECT_TRUE(PackChannelTable(image, table).empty());
  // 128 channels of 8 bytes in two directions end at 0x0800. A frequency of 0 is an unused
  // channel: its slot is cleared and it is not reported.
  EXPECT_TRUE(AllBytes(0x0000, 0x0800, 0x00));
  EXPECT_TRUE(AllBytes(0x0800, EpromSize, 0xFF));
}

TEST_F(EpromImageTest, ReceiveOnlyTable) {
  RxFreq[3] = ParseFreq("450.0");
  EXPECT_TRUE(PackChannelTable(image, table).empty());
  EXPECT_TRUE(AllBytes(0x0000, 0x0418, 0x00));
  // Channel 3 receive is 0x400 + 3 * 8 = 0x418.
  EXPECT_EQ(SlotAt(0x418), (Slot{0x02, 0x0E, 0x05, 0x01, 0x0A, 0x01, 0x02, 0x0C}));
  EXPECT_TRUE(AllBytes(0x0420, 0x0800, 0x00));
  EXPECT_TRUE(AllBytes(0x0800, EpromSize, 0xFF));
}

TEST_F(EpromImageTest, TablePackingLeavesTestSlots) {
  // The test slot is packed first, so the table packing after it would show if it cleared anything
  // from 0x1000 up.
  PackTestChannels(image, {Pair("150.0", "150.0")}, false);
  TxFreq[0] = ParseFreq("160.0125");
  PackChannelTable(image, table);
  EXPECT_EQ(SlotAt(0x000), (Slot{0x08, 0x00, 0x07, 0x02, 0x00, 0x04, 0x06, 0x00}));
  EXPECT_EQ(SlotAt(0x1000), (Slot{0x0C, 0x04, 0x08, 0x00, 0x01, 0x0D, 0x07, 0x00}));
  EXPECT_TRUE(AllBytes(0x1008, EpromSize, 0xFF));
}

// Every channel without a word, in channel order and transmit before receive
// within a channel; its slot, like every other one without a word, holds zeros.
TEST_F(EpromImageTest, ReportsEveryUnsetChannelInOrder) {
  TxFreq[0] = ParseFreq("150.0");
  RxFreq[0] = ParseFreq("150.0");
  RxFreq[2] = ParseFreq("1E10");
  TxFreq[5] = ParseFreq("300.0");
  TxFreq[6] = ParseFreq("100.0");
  // Channel 4 is set after 5 and 6, though the report must follow channel numbers and not the
  // order of assignment.
  TxFreq[4] = ParseFreq("200.0");
  RxFreq[4] = ParseFreq("1E10");
  const std::vector<UnsetChannel> unset = PackChannelTable(image, table);
  const struct {
    int channel;
    bool receive;
    const char* freq;
  } expected[] = {{2, true, "1E10"},
                  {4, false, "200.0"},
                  {4, true, "1E10"},
                  {5, false, "300.0"},
                  {6, false, "100.0"}};
  ASSERT_EQ(unset.size(), std::size(expected));
  for (std::size_t i = 0; i < unset.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(unset[i].channel, expected[i].channel);
    EXPECT_EQ(unset[i].receive, expected[i].receive);
    EXPECT_EQ(unset[i].freq.bytes, ParseFreq(expected[i].freq).bytes);
  }
  // Channel 2 receive, channel 4 in both directions, then channels 5 and 6 transmit.
  for (const int offset : {0x410, 0x020, 0x420, 0x028, 0x030})
    EXPECT_TRUE(AllBytes(offset, offset + 8, 0x00));
}

TEST_F(EpromImageTest, TestChannelsFillOnlyTheirDirection) {
  // Transmit and receive of each pair differ, so a slot shows which one it took.
  const std::vector<std::array<Real6, 2>> pairs = {
      Pair("150.0", "450.0"), Pair("160.0125", "150.0"), Pair("300.0", "160.0125"),
      Pair("0", "0"),         Pair("70.0", "70.0"),
  };
  PackTestChannels(image, pairs, false);
  EXPECT_EQ(SlotAt(0x1000), (Slot{0x0C, 0x04, 0x08, 0x00, 0x01, 0x0D, 0x07, 0x00}));
  EXPECT_EQ(SlotAt(0x1008), (Slot{0x08, 0x00, 0x07, 0x02, 0x00, 0x04, 0x06, 0x00}));
  EXPECT_TRUE(AllBytes(0x1010, 0x1020, 0x00));  // no transmit rule at 300, and 0
  // 70.0 has a transmit word, and this checks no more than that its slot was written.
  EXPECT_FALSE(AllBytes(0x1020, 0x1028, 0xFF));
  EXPECT_TRUE(AllBytes(0x1028, EpromSize, 0xFF));
  EXPECT_TRUE(AllBytes(0, 0x1000, 0xFF));

  // Without a fresh image the transmit slots of the first call would fail the check that
  // everything below 0x1400 is still erased.
  image = ErasedEprom();
  PackTestChannels(image, pairs, true);
  EXPECT_EQ(SlotAt(0x1400), (Slot{0x02, 0x0E, 0x05, 0x01, 0x0A, 0x01, 0x02, 0x0C}));
  EXPECT_EQ(SlotAt(0x1408), (Slot{0x02, 0x00, 0x0A, 0x01, 0x04, 0x01, 0x02, 0x0C}));
  EXPECT_TRUE(AllBytes(0, 0x1400, 0xFF));
  EXPECT_TRUE(AllBytes(0x1428, EpromSize, 0xFF));
}

TEST_F(EpromImageTest, AtMost128TestChannels) {
  // Pairs 128 and 129 are surplus. Packed as transmit they would land at 0x1400 and 0x1408, on the
  // receive slots, which the range check after the call would catch.
  const std::vector<std::array<Real6, 2>> pairs(130, Pair("150.0", "150.0"));
  PackTestChannels(image, pairs, false);
  EXPECT_EQ(SlotAt(0x13F8), (Slot{0x0C, 0x04, 0x08, 0x00, 0x01, 0x0D, 0x07, 0x00}));
  EXPECT_TRUE(AllBytes(0x1400, EpromSize, 0xFF));
  PackTestChannels(image, pairs, true);
  EXPECT_EQ(SlotAt(0x17F8), (Slot{0x02, 0x00, 0x0A, 0x01, 0x04, 0x01, 0x02, 0x0C}));
  EXPECT_TRUE(AllBytes(0x1800, EpromSize, 0xFF));
  // An empty list is accepted.
  PackTestChannels(image, {}, true);
  EXPECT_TRUE(AllBytes(0x0000, 0x1000, 0xFF));
}

TEST(TestChannelFileNames, ChosenByRange) {
  struct Case {
    const char* freq;
    const char* file;
  };
  // Each limit belongs to the higher file: 99.995 still takes the first and 100.0 the second, and
  // 400.0 takes the third. Negative values fall in the lowest range.
  const Case cases[] = {
      {"70.0", "VHF1TEST.KM3"},  {"99.995", "VHF1TEST.KM3"},  {"-5", "VHF1TEST.KM3"},
      {"100.0", "VHF2TEST.KM3"}, {"399.995", "VHF2TEST.KM3"}, {"150.0", "VHF2TEST.KM3"},
      {"400.0", "UHFTEST.KM3"},  {"470.0", "UHFTEST.KM3"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(TestFileNames[TestFileIndexFor(ParseFreq(c.freq))], c.file) << c.freq;
}

// F4 keeps these names for /O in whatever case they are typed.
TEST(TestChannelFileNames, KnownInAnyCase) {
  const struct {
    const char* name;
    bool test;
  } cases[] = {
      {"UHFTEST.km3", true},   {"vhf1test.KM3", true}, {"Vhf2Test.Km3", true},
      {"VHF3TEST.km3", false}, {"UHFTEST", false},     {"UHFTEST.km3 ", false},
      {"XUHFTEST.km3", false},
  };
  // The whole name has to match: a missing extension, a trailing space or a leading letter makes
  // it an ordinary name.
  for (const auto& c : cases) EXPECT_EQ(IsTestChannelFileName(c.name), c.test) << c.name;
}

TEST_F(EpromImageTest, LowestUsedChannel) {
  EXPECT_EQ(LowestUsedChannel(table, false), -1);
  EXPECT_EQ(LowestUsedChannel(table, true), -1);
  // Exponent byte 0 is the value 0, whatever the other bytes hold.
  TxFreq[1] = Real6{{0x00, 0x12, 0x34, 0x56, 0x78, 0x9A}};
  TxFreq[127] = ParseFreq("450.0");
  // A negative frequency counts as used, so receive gives 9 and not 20.
  RxFreq[9] = ParseFreq("-1");
  RxFreq[20] = ParseFreq("70.0");
  EXPECT_EQ(LowestUsedChannel(table, false), 127);
  EXPECT_EQ(LowestUsedChannel(table, true), 9);
  TxFreq[0] = ParseFreq("70.0");
  EXPECT_EQ(LowestUsedChannel(table, false), 0);
}

}  // namespace

namespace {

// The test-channel step of a whole build: which file each direction takes,
// and a transmit file that gives nothing skipping the receive part.
TEST(MakeEpromImage, TestFilesByDirection) {
  // The values index the failed array at the end of the test, so both must keep the same order.
  enum Failed { kNone, kTransmit, kReceive };
  struct Case {
    const char* name;
    const char* tx;  // of channel 2, the lowest used
    const char* rx;
    // In the order of the test file indexes, as reads below is matched to files by position.
    ListFileRead vhf1, vhf2, uhf;
    int txFile, rxFile;
    TestSlots txSlots, rxSlots;
    Failed failed;
  };
  using R = ListFileRead;
  using S = TestSlots;
  // File -1 goes with NotNeeded, a direction with no frequency in use. When transmit fails,
  // receive becomes Skipped but still names its file, as in "transmit missing" with file 2; with
  // no receive frequency it stays NotNeeded. A receive failure leaves the transmit slots packed.
  const Case cases[] = {
      {"empty", "0", "0", R::Missing, R::Missing, R::Missing, -1, -1, S::NotNeeded, S::NotNeeded,
       kNone},
      {"both packed", "70.0", "450.0", R::Ok, R::Missing, R::Ok, 0, 2, S::Packed, S::Packed, kNone},
      {"one file twice", "150.0", "150.0", R::Missing, R::Ok, R::Missing, 1, 1, S::Packed,
       S::Packed, kNone},
      {"receive only", "0", "450.0", R::Missing, R::Missing, R::Ok, -1, 2, S::NotNeeded, S::Packed,
       kNone},
      {"transmit missing", "150.0", "450.0", R::Missing, R::Missing, R::Ok, 1, 2, S::Missing,
       S::Skipped, kTransmit},
      {"transmit invalid", "70.0", "0", R::Invalid, R::Ok, R::Ok, 0, -1, S::Invalid, S::NotNeeded,
       kTransmit},
      {"receive missing", "450.0", "70.0", R::Missing, R::Missing, R::Ok, 2, 0, S::Packed,
       S::Missing, kReceive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelTableRecord table;
    table.TxFreq[2] = ParseFreq(c.tx);
    table.RxFreq[2] = ParseFreq(c.rx);
    TestChannelFiles files;
    const ListFileRead reads[] = {c.vhf1, c.vhf2, c.uhf};
    for (int i = 0; i < TestFileCount; ++i) {
      files[i].read = reads[i];
      if (reads[i] == R::Ok) files[i].pairs = {Pair("150.0", "150.0")};
    }
    const EpromBuild build = MakeEpromImage(table, files);
    EXPECT_EQ(build.transmit.file, c.txFile);
    EXPECT_EQ(build.receive.file, c.rxFile);
    EXPECT_EQ(build.transmit.slots, c.txSlots);
    EXPECT_EQ(build.receive.slots, c.rxSlots);
    // 150.0 has a word in both directions, so the first test slot differs from 0xFF exactly when
    // its direction was packed.
    EXPECT_EQ(AllBytes(build.image, 0x1000, 0x1008, 0xFF), c.txSlots != S::Packed);
    EXPECT_EQ(AllBytes(build.image, 0x1400, 0x1408, 0xFF), c.rxSlots != S::Packed);
    const TestUse* failed[] = {nullptr, &build.transmit, &build.receive};
    // Compares addresses: FailedTest points at the failing member of build itself, or is null when
    // neither direction failed.
    EXPECT_EQ(build.FailedTest(), failed[c.failed]);
    EXPECT_TRUE(build.unset.empty());
  }
}

}  // namespace
