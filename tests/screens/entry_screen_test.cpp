// The frequency entry screen (F1, F2): its layout, the moves between cells,
// "=", the band help screen after a refused entry, and the step keys.
#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "channels/band_check.h"
#include "channels/channel_table.h"
#include "channels/step_keys.h"
#include "console/console.h"
#include "console/toolkit.h"
#include "platform/video.h"
#include "screen_fixture.h"

namespace {

constexpr std::uint8_t kGreen = 0x02, kLightGreen = 0x0A, kLightRed = 0x0C, kYellow = 0x0E,
                       kWhite = 0x0F;
// 249 does not fit a signed char, so the cast is spelled out; the result then compares equal with
// the characters of the strings that Text returns.
constexpr char kDot = static_cast<char>(249);
// The entry window starts at absolute column 3, so these are its columns 35 and 55.
constexpr int kTxColumn = 37, kRxColumn = 57;  // absolute, as on the screen
// Row 2 of the window that starts at row 6. While the grid is not scrolled, channel n stands on
// row 7 + n, so channel 5 is on row 12.
constexpr int kFirstGridRow = 7;

const std::string kTitle = "Invoer frequenties, End=Stop,ESC=opheffen.";

// The count must not be negative: the cast would turn it into a huge size and the string
// constructor would throw.
std::string Line(char ch, int count) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(ch));
}

std::string Repeat(const std::string& keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

class EntryScreenTest : public ScreenTest {
 protected:
  // Keys as text: ordinary characters as they are, the rest in angle
  // brackets, "\r" for Enter.
  void Keys(const std::string& keys) {
    // Names of the keys that go to the program through host.Extended. Esc is missing because it
    // goes through host.Key as the plain code 27. The lookup uses at(), so a misspelt name throws
    // and fails the test instead of dropping a key.
    static const std::map<std::string, std::uint8_t> kExtended = {
        {"F1", scan::F1},     {"F2", scan::F2},   {"F3", scan::F3},     {"F4", scan::F4},
        {"Up", scan::Up},     {"Dn", scan::Down}, {"PgUp", scan::PgUp}, {"PgDn", scan::PgDn},
        {"Left", scan::Left}, {"R", scan::Right}, {"End", scan::End},   {"Del", scan::Del},
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == '<') {
        // Each "<" needs its ">", and "<" itself cannot be typed as an ordinary key. For "<PgUp>"
        // close is i + 5, and the name is the 4 characters between the brackets.
        const std::size_t close = keys.find('>', i);
        const std::string name = keys.substr(i + 1, close - i - 1);
        if (name == "Esc")
          host.Key(27);
        else
          host.Extended(kExtended.at(name));
        // Leaves i on the ">", so that the loop's own increment goes on with the character after
        // it.
        i = close;
      } else {
        host.Key(static_cast<std::uint8_t>(keys[i]));
      }
    }
  }

  // Runs the program on the keys; they must run out with the program still
  // waiting.
  void RunKeys(const std::string& keys, const std::vector<std::string>& args = {}) {
    // The whole script is queued before the program starts. It is added to whatever host.keys
    // still holds, which is why tests with several runs clear the queue in between.
    Keys(keys);
    ProgramResult result = Run(args);
    // A failed ASSERT leaves only this helper, not the calling test, whose own expectations still
    // run and may fail as a consequence. The first failure is the one to read.
    ASSERT_TRUE(result.keysExhausted) << "exit " << result.exitCode << " " << result.trailer << "\n"
                                      << Dump();
  }

  // Finds the channel by its number on the screen, so it works however far the grid has scrolled.
  // All three places are compared, so channel 15 is not mistaken for 115. Rows count from 1, which
  // leaves 0 free to mean "not shown".
  int GridRowOf(int channel) const {
    for (int row = kFirstGridRow; row < kFirstGridRow + 16; ++row)
      if (Text(14, row, 3) == Number(channel)) return row;
    return 0;
  }
  static std::string Number(int channel) {
    // Right-aligned in three places: 7 gives two blanks and "7", 127 fills the field. The text may
    // not be longer than three characters, since the unsigned subtraction would wrap.
    std::string text = std::to_string(channel);
    return std::string(3 - text.size(), ' ') + text;
  }

  // The cursor's cell as (channel, receive), read from the screen.
  void ExpectCursorOn(int channel, bool receive) const {
    const int row = GridRowOf(channel);
    // Stops here for a channel that is not shown; comparing the cursor with row 0 would only add a
    // misleading second failure.
    ASSERT_NE(row, 0) << "channel " << channel << " not shown\n" << Dump();
    EXPECT_EQ(CursorRow(), row) << Dump();
    EXPECT_EQ(CursorColumn(), receive ? kRxColumn : kTxColumn) << Dump();
    EXPECT_TRUE(CursorVisible());
  }

  // Both checks look for the title of the box alone. With the boxes closed, those places belong to
  // grid rows 8 and 11, so redrawing the grid makes the checks false again.
  bool HelpScreenShown() const { return Text(34, 8, 10) == "Helpscherm"; }
  bool StepWindowShown() const { return Text(34, 11, 11) == "Stapgrootte"; }
};

TEST_F(EntryScreenTest, FrameTitleAndHeadings) {
  RunKeys("<F1>");
  // A corner, 77 line characters and a corner fill columns 1 to 79; column 80 is outside the
  // frame.
  EXPECT_EQ(Text(1, 1, 79), "\xC9" + Line('\xCD', 77) + "\xBB");
  EXPECT_EQ(Text(1, 3, 79), "\xCC" + Line('\xCD', 77) + "\xB9");
  EXPECT_EQ(Text(1, 24, 79), "\xC8" + Line('\xCD', 77) + "\xBC");
  EXPECT_TRUE(RunHasAttr(1, 1, 79, kYellow));
  EXPECT_TRUE(RunHasAttr(1, 3, 79, kYellow));
  EXPECT_TRUE(RunHasAttr(1, 24, 79, kYellow));
  for (int row = 2; row <= 23; ++row) {
    // Row 3 is the dividing line, whose ends are junction characters and not the plain side
    // checked here.
    if (row == 3) continue;
    EXPECT_EQ(Char(1, row), 0xBA) << row;
    EXPECT_EQ(Char(79, row), 0xBA) << row;
    EXPECT_EQ(Attr(1, row), kYellow) << row;
  }
  EXPECT_EQ(Text(2, 25, 78), Line(' ', 78));

  // 17 blanks, the 42 characters of the title and 18 blanks make up the 77 columns inside the
  // frame. The title therefore starts at column 2 + 17 = 19, where the attribute check begins.
  EXPECT_EQ(Text(2, 2, 77), Line(' ', 17) + kTitle + Line(' ', 18));
  EXPECT_TRUE(RunHasAttr(19, 2, 42, kLightGreen));

  // The blanks place the headings at columns 13, 33 and 53: 2 + 11 = 13, 13 + 12 + 8 = 33, and 33
  // + 13 + 7 = 53. The attribute checks below rely on the same columns.
  EXPECT_EQ(Text(2, 5, 77), Line(' ', 11) + "Kanaalnummer" + Line(' ', 8) + "Tx-frequentie" +
                                Line(' ', 7) + "Rx-frequentie" + Line(' ', 13));
  EXPECT_TRUE(RunHasAttr(13, 5, 12, kLightRed));
  EXPECT_TRUE(RunHasAttr(33, 5, 13, kLightRed));
  EXPECT_TRUE(RunHasAttr(53, 5, 13, kLightRed));
  EXPECT_EQ(Text(2, 4, 77), Line(' ', 77));
  EXPECT_EQ(Text(2, 6, 77), Line(' ', 77));
  EXPECT_EQ(Text(2, 23, 77), Line(' ', 77));
}

// F2 straight after start-up finds the table that start-up cleared.
TEST_F(EntryScreenTest, F1AndF2ShowSixteenEmptyChannelsWithTheCursorOnChannel0Transmit) {
  for (const char* key : {"<F1>", "<F2>"}) {
    SCOPED_TRACE(key);
    host.keys.clear();
    RunKeys(key);
    for (int i = 0; i < 16; ++i) {
      const int row = kFirstGridRow + i;
      // The widths add up to 77 and fix the columns used everywhere else: number at 2 + 12 = 14,
      // transmit at 14 + 3 + 20 = 37, receive at 37 + 8 + 12 = 57.
      EXPECT_EQ(Text(2, row, 77), Line(' ', 12) + Number(i) + Line(' ', 20) + "  0.0000" +
                                      Line(' ', 12) + "  0.0000" + Line(' ', 14))
          << row;
      // Channel 0 holds the cursor and has other colours, which are checked after the loop.
      if (i == 0) continue;
      EXPECT_TRUE(RunHasAttr(14, row, 3, kGreen)) << row;
      EXPECT_TRUE(RunHasAttr(kTxColumn, row, 8, kGreen)) << row;
      EXPECT_TRUE(RunHasAttr(kRxColumn, row, 8, kGreen)) << row;
    }
    // The current row: number and edited cell light, the other cell not.
    EXPECT_TRUE(RunHasAttr(14, 7, 3, kLightGreen));
    EXPECT_TRUE(RunHasAttr(kTxColumn, 7, 8, kLightGreen));
    EXPECT_TRUE(RunHasAttr(kRxColumn, 7, 8, kGreen));
    EXPECT_EQ(CursorColumn(), kTxColumn);
    EXPECT_EQ(CursorRow(), 7);
    EXPECT_TRUE(CursorVisible());
    // Rows 6 to 23 hold a blank row, the 16 channels on rows 7 to 22 and another blank row. The
    // window must stay clear of the frame and the headings, because the help screen clears what is
    // inside it.
    EXPECT_EQ(Console.windowLeft, 3);
    EXPECT_EQ(Console.windowTop, 6);
    EXPECT_EQ(Console.windowRight, 76);
    EXPECT_EQ(Console.windowBottom, 23);
  }
}

TEST_F(EntryScreenTest, ReceiveCellInEditIsTheLightOne) {
  RunKeys("<F1>\r");
  EXPECT_TRUE(RunHasAttr(14, 7, 3, kLightGreen));
  EXPECT_TRUE(RunHasAttr(kTxColumn, 7, 8, kGreen));
  EXPECT_TRUE(RunHasAttr(kRxColumn, 7, 8, kLightGreen));
  ExpectCursorOn(0, true);
}

TEST_F(EntryScreenTest, TheFieldShowsDotsOnlyWhileItIsEdited) {
  // Del on the first place turns "  0.0000" into the seven characters " 0.0000", which leaves the
  // eighth place empty while the field is open.
  RunKeys("<F1><Del>");
  EXPECT_EQ(Text(kTxColumn, 7, 8), std::string(" 0.0000") + kDot);
  EXPECT_EQ(Attr(kTxColumn + 7, 7), kLightGreen);
}

TEST_F(EntryScreenTest, F2ShowsTheTableInMemoryAndF1ClearsIt) {
  // Typing overwrites from the first place, so "150" over "  0.0000" already reads "150.0000". End
  // stores channel 1's 160 as Enter would, and F2 then opens on channel 0 again with all three
  // values.
  RunKeys("<F1>150\r155.5\r160<End><F2>");
  EXPECT_EQ(Text(kTxColumn, 7, 8), "150.0000");
  EXPECT_EQ(Text(kRxColumn, 7, 8), "155.5000");
  EXPECT_EQ(Text(kTxColumn, 8, 8), "160.0000");
  ExpectCursorOn(0, false);

  host.keys.clear();
  // The 150 is stored by Enter before End leaves the screen, so the zero found afterwards comes
  // from the second F1.
  RunKeys("<F1>150\r<End><F1>");
  EXPECT_EQ(Text(kTxColumn, 7, 8), "  0.0000");
  EXPECT_TRUE(TxFreq[0].IsZero());
}

TEST_F(EntryScreenTest, EndStoresTheEntryAndGoesBackToTheMenu) {
  // Two Enters pass both cells of channel 0; zero entries are accepted on the way.
  RunKeys("<F1>\r\r151.25<End>");
  EXPECT_EQ(FormatFreq(TxFreq[1]), "151.2500");
  EXPECT_EQ(Text(30, 2, 19), "KM3712 - Keuze Menu");
}

struct MoveCase {
  const char* name;
  std::string keys;  // after F1
  int topChannel;    // shown on the first grid row
  int channel;
  bool receive;
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay beside
// MoveCase. A failure then prints the case name instead of the raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

// Each channel takes two forward moves, so n moves from the start reach channel n / 2, in its
// receive cell when n is odd. 32 moves reach channel 16 transmit, one row past the grid, and the
// top becomes 1. 62 moves reach channel 31 with 16 on top; 31 moves back end at move 31, channel
// 15 receive, and pull the top to 15. Move 255 is channel 127 receive, and the next one returns to
// the transmit cell of the same channel.
const MoveCase kMoves[] = {
    {"EnterGoesToTheReceiveCell", "\r", 0, 0, true},
    {"ThenToTheNextTransmitCell", "\r\r", 0, 1, false},
    {"DownGoesForwards", "<Dn>", 0, 0, true},
    {"EscGoesForwards", "<Esc>", 0, 0, true},
    {"UpFromChannel0TransmitGoesToItsReceiveCell", "<Up>", 0, 0, true},
    {"UpFromReceiveGoesToTheSameTransmitCell", "\r<Up>", 0, 0, false},
    {"PgUpFromTransmitGoesToThePreviousReceiveCell", "\r\r<PgUp>", 0, 0, true},
    {"PgDnGoesBackwardsToo", "\r\r\r<PgDn>", 0, 1, false},
    {"ForwardsFromRow15Scrolls", Repeat("\r", 32), 1, 16, false},
    {"BackwardsFromRow0Scrolls", Repeat("\r", 62) + Repeat("<Up>", 31), 15, 15, true},
    {"ForwardsFromChannel127ReceiveStaysOnChannel127", Repeat("\r", 256), 112, 127, false},
    {"ThenOnToItsReceiveCell", Repeat("\r", 257), 112, 127, true},
};

// WithParamInterface adds only the parameter, since the fixture already has its GoogleTest base.
// Every helper of EntryScreenTest stays usable in the TEST_P body.
class EntryMoveTest : public EntryScreenTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(EntryMoveTest, CursorAndGrid) {
  const MoveCase& c = GetParam();
  RunKeys("<F1>" + c.keys);
  EXPECT_EQ(Text(14, kFirstGridRow, 3), Number(c.topChannel)) << Dump();
  // With the first row this pins both ends of the grid: 16 consecutive channels, also at the end
  // of the table, where 112 + 15 = 127.
  EXPECT_EQ(Text(14, kFirstGridRow + 15, 3), Number(c.topChannel + 15));
  ExpectCursorOn(c.channel, c.receive);
  const int row = GridRowOf(c.channel);
  EXPECT_TRUE(RunHasAttr(14, row, 3, kLightGreen));
  EXPECT_TRUE(RunHasAttr(c.receive ? kRxColumn : kTxColumn, row, 8, kLightGreen));
  EXPECT_TRUE(RunHasAttr(c.receive ? kTxColumn : kRxColumn, row, 8, kGreen));
}

// The case names become parts of test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Moves, EntryMoveTest, ::testing::ValuesIn(kMoves),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(EntryScreenTest, EqualsInTheReceiveCellCopiesTheTransmitValue) {
  // "150.0125" fills all eight places, which leaves the field without Enter. The "=" is therefore
  // already typed in the receive cell, and the cursor ends one cell further, on channel 1.
  RunKeys("<F1>150.0125=");
  EXPECT_EQ(FormatFreq(RxFreq[0]), "150.0125");
  EXPECT_EQ(RxFreq[0], TxFreq[0]);
  EXPECT_EQ(Text(kRxColumn, 7, 8), "150.0125");
  ExpectCursorOn(1, false);
}

TEST_F(EntryScreenTest, EqualsInTheTransmitCellStoresNothing) {
  RunKeys("<F1>150\r\r<PgUp><PgUp>=");
  // Back on channel 0's transmit cell: "=" is no number there and gives 0.
  EXPECT_TRUE(TxFreq[0].IsZero());
  // The "=" replaces the whole text of the field, so nothing of the earlier 150 is left to store.
  EXPECT_EQ(Text(kTxColumn, 7, 8), "  0.0000");
  ExpectCursorOn(0, true);
}

TEST_F(EntryScreenTest, TextThatIsNoNumberStoresZero) {
  // Up and PgUp lead from channel 0's transmit cell to its receive cell and back, storing 150 on
  // the way. "1.2." typed over "150.0000" then gives "1.2.0000", which has three points.
  RunKeys("<F1>150<Up><PgUp>1.2.\r");
  EXPECT_TRUE(TxFreq[0].IsZero());
  EXPECT_EQ(Text(kTxColumn, 7, 8), "  0.0000");
  host.keys.clear();
  // Backspace leaves a blank at the end: "50.0000 " is no number either.
  RunKeys("<F1>150<Up><PgUp><R>\b\r");
  EXPECT_TRUE(TxFreq[0].IsZero());
}

TEST_F(EntryScreenTest, RefusedEntryShowsTheHelpScreenWithTheValidBands) {
  // 145 lies in the gap between the bands 68..88 and 147..174. Being refused, it must neither be
  // stored nor put a band in force, so the lower limit stays zero.
  RunKeys("<F1>145\r");
  EXPECT_TRUE(TxFreq[0].IsZero());
  EXPECT_TRUE(BandLimits.TxLow.IsZero());

  // Positions 0 to 900 run from 100 to 1000, which makes 901 values, and a closing 0 makes 902.
  // The ASSERT also protects the indexing below.
  ASSERT_EQ(host.sounds.size(), 902u);
  EXPECT_EQ(host.sounds.front(), 100);
  EXPECT_EQ(host.sounds[900], 1000);
  EXPECT_EQ(host.sounds.back(), 0);

  // The box covers columns 6 to 72 and rows 7 to 20, which lies inside the entry window.
  EXPECT_EQ(Text(6, 7, 67), "\xC9" + Line('\xCD', 65) + "\xBB");
  EXPECT_EQ(Text(6, 9, 67), "\xCC" + Line('\xCD', 65) + "\xB9");
  EXPECT_EQ(Text(6, 20, 67), "\xC8" + Line('\xCD', 65) + "\xBC");
  EXPECT_TRUE(RunHasAttr(6, 7, 67, kGreen));
  EXPECT_TRUE(RunHasAttr(6, 20, 67, kGreen));
  for (int row : {8, 10, 19}) {
    EXPECT_EQ(Char(6, row), 0xBA) << row;
    EXPECT_EQ(Char(72, row), 0xBA) << row;
  }
  // 27 blanks after column 7 put the title at column 34, where HelpScreenShown looks for it.
  EXPECT_EQ(Text(7, 8, 65), Line(' ', 27) + "Helpscherm" + Line(' ', 28));
  EXPECT_TRUE(RunHasAttr(34, 8, 10, kLightGreen));

  const std::string message = "De ingevoerde frequentie valt buiten de beschikbare band.";
  const std::string rx = "Geldige RX banden zijn 68..88, 147..174, 410..440, 440..470";
  const std::string tx = "Geldige TX banden zijn 68..88, 147..174, 410..440, 440..470";
  EXPECT_EQ(Text(7, 12, 65), " " + message + Line(' ', 7));
  EXPECT_EQ(Text(7, 14, 65), " " + rx + Line(' ', 5));
  EXPECT_EQ(Text(7, 16, 65), " " + tx + Line(' ', 5));
  EXPECT_EQ(Text(7, 18, 65), Line(' ', 21) + "Druk een toets" + Line(' ', 30));
  EXPECT_TRUE(RunHasAttr(8, 12, static_cast<int>(message.size()), kWhite));
  EXPECT_TRUE(RunHasAttr(8, 14, static_cast<int>(rx.size()), kWhite));
  EXPECT_TRUE(RunHasAttr(8, 16, static_cast<int>(tx.size()), kWhite));
  EXPECT_TRUE(RunHasAttr(28, 18, 14, kWhite));

  // The rest of the grid window is cleared; the headings above it stay.
  EXPECT_EQ(Text(3, 6, 74), Line(' ', 74));
  for (int row = 21; row <= 23; ++row) EXPECT_EQ(Text(3, row, 74), Line(' ', 74)) << row;
  EXPECT_EQ(Text(13, 5, 12), "Kanaalnummer");
  EXPECT_FALSE(CursorVisible());
}

TEST_F(EntryScreenTest, HelpScreenShowsTheLimitsInForce) {
  // 150 puts the transmit band 146..174 in force and 420 the receive limits 405..440. 70 in
  // channel 1 is then refused although 68..88 is a valid band, and the screen names the two limits
  // in force instead of the list.
  RunKeys("<F1>150\r420\r<R>70\r");
  EXPECT_EQ(Text(8, 14, 56), "Voor RX ligt deze tussen 405.0000 MHz en 440.0000 MHz.  ");
  EXPECT_EQ(Text(8, 16, 56), "Voor TX ligt deze tussen 146.0000 MHz en 174.0000 MHz.  ");

  host.keys.clear();
  // This run starts without limits. 70 sets only the transmit band, so when 145 is refused in the
  // receive cell, the RX line still lists every band while the TX line gives its limits.
  RunKeys("<F1><R>70\r145\r");
  EXPECT_EQ(Text(8, 14, 59), "Geldige RX banden zijn 68..88, 147..174, 410..440, 440..470");
  EXPECT_EQ(Text(8, 16, 56), "Voor TX ligt deze tussen  68.0000 MHz en  88.0000 MHz.  ");
}

TEST_F(EntryScreenTest, AKeyClosesTheHelpScreenOnTheSameCell) {
  // The "x" is used up by closing the help screen and does not reach the field.
  RunKeys("<F1>150\r420\r<R>70\rx");
  EXPECT_FALSE(HelpScreenShown());
  EXPECT_EQ(Text(13, 5, 12), "Kanaalnummer");
  EXPECT_EQ(Text(kTxColumn, 8, 8), "  0.0000");  // the refused value is not kept
  EXPECT_TRUE(TxFreq[1].IsZero());
  ExpectCursorOn(1, false);
  EXPECT_TRUE(RunHasAttr(kTxColumn, 8, 8, kLightGreen));
  EXPECT_EQ(Console.windowLeft, 3);
  EXPECT_EQ(Console.windowTop, 6);
  EXPECT_EQ(Console.windowBottom, 23);
}

TEST_F(EntryScreenTest, TheSecondCodeOfAnExtendedKeyReachesTheField) {
  // F3 is 0, 61: the help screen takes the 0; the field reads 61, "=",
  // which copies the transmit value into the receive cell.
  RunKeys("<F1>150\r145\r<F3>");
  // 145 was refused, so the 150 in the receive cell can only come from the copy.
  EXPECT_EQ(FormatFreq(RxFreq[0]), "150.0000");
  ExpectCursorOn(1, false);
}

TEST_F(EntryScreenTest, EndDropsARefusedEntryWithoutTheHelpScreen) {
  // Leaving with End checks the entry too, but a refused one is dropped silently: no sound, no
  // help screen, and the cell keeps its zero.
  RunKeys("<F1>145<End>");
  EXPECT_TRUE(host.sounds.empty());
  EXPECT_TRUE(TxFreq[0].IsZero());
  EXPECT_EQ(Text(30, 2, 19), "KM3712 - Keuze Menu");
}

TEST_F(EntryScreenTest, BandsOutliveANewList) {
  // The second F1 clears the table but not the limits that 150 set, so 70 is still refused in an
  // empty list.
  RunKeys("<F1>150<End><F1><R>70\r");
  EXPECT_TRUE(HelpScreenShown());
  EXPECT_EQ(Text(8, 16, 54), "Voor TX ligt deze tussen 146.0000 MHz en 174.0000 MHz.");
}

TEST_F(EntryScreenTest, BandCheckOffTakesEveryFrequency) {
  // Six typed characters over "  0.0000" leave "9999.000" in the field. With "/S" it is stored,
  // and no band comes into force, so the 1 in the receive cell passes as well.
  RunKeys("<F1>9999.0\r<R><R>1\r", {"/S"});
  EXPECT_FALSE(HelpScreenShown());
  EXPECT_EQ(FormatFreq(TxFreq[0]), "9999.0000");
  EXPECT_EQ(FormatFreq(RxFreq[0]), "  1.0000");
  EXPECT_TRUE(BandLimits.TxLow.IsZero());
}

// Channel 4 transmit 145.5 (outside every band, so with "/S"), then a step
// key in channel 5's transmit cell.
const std::string kToChannel5 = "<F1>" + Repeat("\r", 8) + "145.5\r\r";
const std::vector<std::string> kCheckOff = {"/S"};

TEST_F(EntryScreenTest, StepWindowAsksForTheStepSize) {
  // Without Enter the window stays open and can be examined. Input starts at column 35, so after
  // two digits the cursor stands at 37.
  RunKeys(kToChannel5 + "+12", kCheckOff);
  EXPECT_EQ(Text(30, 10, 21), "\xC9" + Line('\xCD', 19) + "\xBB");
  EXPECT_EQ(Text(30, 11, 21), "\xBA   Stapgrootte     \xBA");
  EXPECT_EQ(Text(30, 12, 21), "\xCC" + Line('\xCD', 19) + "\xB9");
  EXPECT_EQ(Text(30, 13, 21), "\xBA    12             \xBA");
  EXPECT_EQ(Text(30, 14, 21), "\xC8" + Line('\xCD', 19) + "\xBC");
  EXPECT_TRUE(RunHasAttr(30, 10, 21, kGreen));
  EXPECT_TRUE(RunHasAttr(34, 11, 11, kLightGreen));
  EXPECT_TRUE(RunHasAttr(31, 13, 19, kWhite));
  EXPECT_EQ(CursorColumn(), 37);
  EXPECT_EQ(CursorRow(), 13);
  EXPECT_TRUE(CursorVisible());
  // The entry screen stays around the window.
  EXPECT_EQ(Text(14, 11, 3), "  4");
  EXPECT_EQ(Text(kRxColumn, 11, 8), "  0.0000");
}

struct StepCase {
  const char* name;
  std::string keys;  // the step key and what is typed in the window
  const char* stored;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

// The step is typed in kHz and added to the previous channel's value in MHz: 12.5 / 1000 + 145.5 =
// 145.5125. Only what stands before a blank counts, so "12.5 kHz" is accepted and "12.5kHz" is
// not. A refused line keeps the window open for the next line in the same script.
const StepCase kSteps[] = {
    {"PlusAddsTheStep", "+12.5\r", "145.5125"},
    {"MinusTakesItOff", "-12.5\r", "145.4875"},
    {"TextAfterABlankIsDropped", "+12.5 kHz\r", "145.5125"},
    {"BlanksInFrontAreSkipped", "+   25\r", "145.5250"},
    {"AnEmptyLineAsksAgain", "+\r  \r25\r", "145.5250"},
    {"ZeroCopiesThePreviousValue", "+0\r", "145.5000"},
    {"NegativeStepTurnsTheKeysAround", "+-12.5\r", "145.4875"},
    {"ExponentForm", "+1.25E1\r", "145.5125"},
    {"NoNumberAsksAgain", "+abc\r12.5\r", "145.5125"},
    {"NumberRunIntoTheUnitAsksAgain", "+12.5kHz\r25\r", "145.5250"},
    {"TooLargeAsksAgain", "+1E40\r12.5\r", "145.5125"},
};

class StepKeyTest : public EntryScreenTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepKeyTest, StoresTheSteppedValue) {
  const StepCase& c = GetParam();
  RunKeys(kToChannel5 + c.keys, kCheckOff);
  EXPECT_EQ(FormatFreq(TxFreq[5]), c.stored);
  EXPECT_EQ(Text(kTxColumn, 12, 8), c.stored);
  EXPECT_FALSE(StepWindowShown());
  ExpectCursorOn(5, true);
}

INSTANTIATE_TEST_SUITE_P(Steps, StepKeyTest, ::testing::ValuesIn(kSteps),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(EntryScreenTest, SteppedValueIsCutNotRounded) {
  RunKeys(kToChannel5 + "+12.5\r", kCheckOff);
  // Compares the stored value itself, since four decimals could hide a difference in the last
  // bits. The expected value follows the same order, first the division by 1000 and then the
  // addition.
  EXPECT_EQ(TxFreq[5], ParseFreq("12.5") / Real6FromInt(1000) + ParseFreq("145.5"));
}

// The line end of each refused line scrolls the one-row window blank, so
// the next try is typed from its first column, not from column 35.
TEST_F(EntryScreenTest, StepWindowAsksAgainFromItsFirstColumn) {
  struct Case {
    const char* name;
    std::string line;
  } cases[] = {{"empty line", ""}, {"blanks only", "   "}, {"not a number", "12,5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.keys.clear();
    // This first run stops right after the refused line, to see the blank window; the second types
    // on and shows where the new text lands.
    RunKeys(kToChannel5 + "+" + c.line + "\r", kCheckOff);
    EXPECT_TRUE(StepWindowShown());
    EXPECT_EQ(Text(30, 13, 21), "\xBA" + Line(' ', 19) + "\xBA");
    EXPECT_EQ(CursorColumn(), 31);
    EXPECT_EQ(CursorRow(), 13);
    EXPECT_TRUE(CursorVisible());

    host.keys.clear();
    RunKeys(kToChannel5 + "+" + c.line + "\r25", kCheckOff);
    EXPECT_EQ(Text(30, 13, 21),
              "\xBA"
              "25" +
                  Line(' ', 17) + "\xBA");
    // The scrolled-in row must keep the colour of the window over all 19 columns, and the dividing
    // line above it must not move.
    EXPECT_TRUE(RunHasAttr(31, 13, 19, kWhite));
    EXPECT_EQ(Text(30, 12, 21), "\xCC" + Line('\xCD', 19) + "\xB9");
  }
}

TEST_F(EntryScreenTest, StepSizeIsAskedOncePerOpening) {
  // The second "+" falls in channel 6's transmit cell and uses the kept step on channel 5's value:
  // 145.5125 + 0.0125 = 145.5250.
  RunKeys(kToChannel5 + "+12.5\r\r+", kCheckOff);
  EXPECT_FALSE(StepWindowShown());
  EXPECT_EQ(FormatFreq(TxFreq[6]), "145.5250");
  ExpectCursorOn(6, true);

  host.keys.clear();
  // Ten Enters lead back to channel 5's transmit cell. The table survived End and F2, but the step
  // size did not.
  RunKeys(kToChannel5 + "+12.5\r<End><F2>" + Repeat("\r", 10) + "+", kCheckOff);
  EXPECT_TRUE(StepWindowShown());
}

TEST_F(EntryScreenTest, ZeroStepSizeIsAskedAgain) {
  // Zero is accepted as a step but does not count as a kept one, so the next step key opens the
  // window again.
  RunKeys(kToChannel5 + "+0\r\r+", kCheckOff);
  EXPECT_TRUE(StepWindowShown());
}

TEST_F(EntryScreenTest, EmptyPreviousChannelGivesTheStepAlone) {
  // 0 + 25 / 1000 = 0.0250. It is stored without "/S", although it lies outside every band.
  RunKeys("<F1>\r\r+25\r");
  EXPECT_EQ(FormatFreq(TxFreq[1]), "  0.0250");
}

TEST_F(EntryScreenTest, StepKeyOnChannel0KeepsTheCell) {
  // Channel 0 has no previous channel to step from, so its 150 stays and the cursor simply moves
  // on.
  RunKeys("<F1>150<Up><PgUp>+25\r");
  EXPECT_EQ(FormatFreq(TxFreq[0]), "150.0000");
  EXPECT_FALSE(StepWindowShown());
  ExpectCursorOn(0, true);
  host.keys.clear();
  // The step size was asked and kept all the same.
  RunKeys("<F1>150<Up><PgUp>+25\r\r+");
  EXPECT_FALSE(StepWindowShown());
  EXPECT_EQ(FormatFreq(TxFreq[1]), "150.0250");
}

TEST_F(EntryScreenTest, StepAfterARefusedEntryStoresAndShowsTheHelpAgain) {
  // 70 is refused against 146..174 and "x" closes the help screen. The step then starts from
  // channel 0: 150 + 0.0125 = 150.0125. The second run closes the help screen once more and finds
  // the cursor still on the same cell.
  RunKeys("<F1>150\r\r<R>70\rx+12.5\r");
  EXPECT_EQ(FormatFreq(TxFreq[1]), "150.0125");
  EXPECT_TRUE(HelpScreenShown());
  host.keys.clear();
  RunKeys("<F1>150\r\r<R>70\rx+12.5\rx");
  EXPECT_EQ(Text(kTxColumn, 8, 8), "150.0125");
  ExpectCursorOn(1, false);
}

TEST_F(EntryScreenTest, SteppedValueOutsideTheBandIsStoredButRefusedOnEnter) {
  // 100000 kHz are 100 MHz, so the result is 250, between the bands. The step itself is not
  // refused; only Enter in that cell checks the value, and the refusal then leaves the stored 250
  // as it was.
  RunKeys("<F1>150\r\r+100000\r");
  EXPECT_EQ(FormatFreq(TxFreq[1]), "250.0000");
  EXPECT_FALSE(HelpScreenShown());
  ExpectCursorOn(1, true);
  host.keys.clear();
  RunKeys("<F1>150\r\r+100000\r<Up>\r");
  EXPECT_TRUE(HelpScreenShown());
  EXPECT_EQ(FormatFreq(TxFreq[1]), "250.0000");
}

// Calls StepFrequency directly, without running the program. Upwards, the largest value plus a
// thousandth of itself no longer fits, so the cell keeps its 150. Downwards the result fits and
// replaces it.
TEST_F(EntryScreenTest, StepPastTheLargestRealLeavesTheCell) {
  Real6 largest;
  largest.bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  TxFreq[0] = largest;
  TxFreq[1] = ParseFreq("150");
  Real6 step = largest;
  StepFrequency(1, StepDirection::Up, EntryColumn::Transmit, step);
  EXPECT_EQ(FormatFreq(TxFreq[1]), "150.0000");
  StepFrequency(1, StepDirection::Down, EntryColumn::Transmit, step);
  EXPECT_EQ(TxFreq[1], largest - largest / Real6FromInt(1000));
}

}  // namespace
