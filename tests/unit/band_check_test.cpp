// The band check: the first frequency of a direction picks its band, later
// ones must lie inside it; 0 always passes, and "/S" lets everything pass.
#include "channels/band_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/program_state.h"

namespace {

// One step of a sequence: the text goes through ParseFreq, and receive chooses which direction's
// limits it is checked against.
struct Entry {
  bool receive;
  const char* frequency;
  bool accepted;
};

// The limits expected at the end of a sequence, in whole numbers. A low and high of 0 mean that
// the direction has not picked a band.
struct Limits {
  int txLow, txHigh, rxLow, rxHigh;
};

// The entries run against one shared state, so their order is part of the case. With checkOff set,
// the limits must stay 0.
struct BandCase {
  const char* name;
  bool checkOff;
  std::vector<Entry> entries;
  Limits after;
};

constexpr bool Tx = false, Rx = true;

// The edges of a band are refused as a first entry but accepted later: 146 alone picks nothing,
// yet after 146.5 has picked 146 to 174, both 146 and 174 pass and 145.9999 does not. A refused
// entry leaves its direction open: 440 lies on the edge of two bands and picks neither, so 450 can
// still pick 440 to 470.
const BandCase kCases[] = {
    {"Band1PickedByTheFirstEntry", false, {{Tx, "70", true}}, {68, 88, 0, 0}},
    {"Band2PickedByTheFirstEntry", false, {{Tx, "146.5", true}}, {146, 174, 0, 0}},
    {"Band3PickedByTheFirstEntry", false, {{Rx, "405.0125", true}}, {0, 0, 405, 440}},
    {"Band4PickedByTheFirstEntry", false, {{Rx, "469.9999", true}}, {0, 0, 440, 470}},
    {"NoBandFitsABandGap", false, {{Tx, "145", false}, {Tx, "100", false}}, {0, 0, 0, 0}},
    {"EdgesFitNoBandBeforeOneIsPicked",
     false,
     {{Rx, "68", false},
      {Rx, "88", false},
      {Rx, "146", false},
      {Rx, "174", false},
      {Rx, "405", false},
      {Rx, "440", false},
      {Rx, "470", false}},
     {0, 0, 0, 0}},
    {"EdgesAcceptedOnceABandIsPicked",
     false,
     {{Tx, "146.5", true},
      {Tx, "146", true},
      {Tx, "174", true},
      {Tx, "145.9999", false},
      {Tx, "174.0001", false},
      {Tx, "70", false}},
     {146, 174, 0, 0}},
    {"ZeroPassesInEveryState",
     false,
     {{Tx, "0", true}, {Rx, "0", true}, {Tx, "150", true}, {Tx, "0", true}},
     {146, 174, 0, 0}},
    {"NegativeRefusedWithOrWithoutABand",
     false,
     {{Rx, "-150", false}, {Rx, "150", true}, {Rx, "-150", false}},
     {0, 0, 146, 174}},
    {"DirectionsAreIndependent",
     false,
     {{Tx, "150", true},
      {Rx, "420", true},
      {Tx, "420", false},
      {Rx, "150", false},
      {Tx, "173.9", true},
      {Rx, "439", true}},
     {146, 174, 405, 440}},
    {"RefusedFirstEntryLeavesTheDirectionFree",
     false,
     {{Tx, "440", false}, {Tx, "450", true}},
     {440, 470, 0, 0}},
    {"CheckOffAcceptsAllAndPicksNothing",
     true,
     {{Tx, "1", true}, {Tx, "9999", true}, {Rx, "145", true}, {Rx, "150", true}},
     {0, 0, 0, 0}},
};

// GoogleTest finds this by argument type and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class BandCheckTest : public ::testing::TestWithParam<BandCase> {
 protected:
  // The limits and BandCheckOff are globals that outlive a test, so a band picked by one sequence
  // would otherwise decide the entries of the next.
  void SetUp() override {
    ResetProgramState();
    ClearBandLimits();
  }
  void TearDown() override { ResetProgramState(); }
};

TEST_P(BandCheckTest, EntriesInOrder) {
  const BandCase& c = GetParam();
  BandCheckOff = c.checkOff;
  // EXPECT rather than ASSERT, so one wrong answer does not keep the later entries and the final
  // limits from being checked.
  for (const Entry& e : c.entries)
    EXPECT_EQ(CheckBand(ParseFreq(e.frequency), e.receive), e.accepted)
        << (e.receive ? "RX " : "TX ") << e.frequency;
  EXPECT_EQ(BandLimits.TxLow, Real6FromInt(c.after.txLow));
  EXPECT_EQ(BandLimits.TxHigh, Real6FromInt(c.after.txHigh));
  EXPECT_EQ(BandLimits.RxLow, Real6FromInt(c.after.rxLow));
  EXPECT_EQ(BandLimits.RxHigh, Real6FromInt(c.after.rxHigh));
}

// The case name becomes the end of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, BandCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
