// The console services and toolkit on the headless host.
#include "console/console.h"

#include <string>

#include "console/toolkit.h"
#include "platform/program_end.h"
#include "platform/video.h"
#include "screen_fixture.h"

namespace {

// Runs the console functions against a host with queued keys and a clock, then reads the screen
// cells back. The console, its saved screens and the video state outlive a test, so SetUp resets
// them after the base fixture is ready. Text, Attr and Char take screen positions counted from 1,
// whereas WhereX, WhereY and GoToXY count from the window's corner.
class ConsoleTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    platform::ResetVideo();
    ResetConsole();
    ResetScreenStack();
  }
};

TEST_F(ConsoleTest, SetWindowIgnoresBadCornersAndHomesTheCursor) {
  SetWindow(10, 5, 20, 8);
  EXPECT_EQ(CursorColumn(), 10);
  EXPECT_EQ(CursorRow(), 5);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  // Each set breaks one rule: left past right, top past bottom, column 0, column 81, row 26. The
  // window of the first call has to survive them all.
  for (auto corners : {std::array{21, 5, 20, 8}, std::array{10, 9, 20, 8}, std::array{0, 1, 10, 10},
                       std::array{1, 1, 81, 25}, std::array{1, 1, 80, 26}}) {
    SetWindow(corners[0], corners[1], corners[2], corners[3]);
    EXPECT_EQ(Console.windowLeft, 10);
    EXPECT_EQ(Console.windowBottom, 8);
  }
}

TEST_F(ConsoleTest, GoToOutsideTheWindowIsIgnored) {
  SetWindow(10, 5, 20, 8);
  GoToXY(3, 2);
  // Window column 3 is screen column 10 + 3 - 1 = 12, and window row 2 is 5 + 2 - 1 = 6.
  EXPECT_EQ(CursorColumn(), 12);
  EXPECT_EQ(CursorRow(), 6);
  // The window is 11 wide and 4 high, so these are one past the right, one past the bottom and one
  // before the left.
  GoToXY(12, 1);
  GoToXY(1, 5);
  GoToXY(0, 1);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(ConsoleTest, WritingWrapsAtTheRightEdgeAndScrollsTheWindowOnly) {
  SetWindow(10, 5, 14, 6);  // 5 wide, 2 high
  SetTextColour(14);
  Write("abcdefghij");  // fills both rows; the last character wraps and scrolls
  EXPECT_EQ(Text(10, 5, 5), "fghij");
  EXPECT_EQ(Text(10, 6, 5), "     ");
  // The row scrolled in takes the current attribute, while column 15, just outside the window,
  // keeps 0x07.
  EXPECT_EQ(Attr(10, 6), 0x0E);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(Char(9, 5), ' ');
  EXPECT_EQ(Char(15, 5), ' ');
  EXPECT_EQ(Attr(15, 5), 0x07);
}

TEST_F(ConsoleTest, ControlCharacters) {
  SetWindow(1, 1, 80, 25);
  Write("ab\bc");
  EXPECT_EQ(Text(1, 1, 3), "ac ");
  Write("\rX");
  // The carriage return clears nothing, so the c in column 2 stays.
  EXPECT_EQ(Text(1, 1, 2), "Xc");
  Write("\n");  // one row down, same column
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 2);
  GoToXY(1, 3);
  // At column 1 a backspace stays put; it does not go back to the row above.
  Write("\b");
  EXPECT_EQ(WhereX(), 1);
  Write("\a");
  EXPECT_EQ(host.bells, 1);
  EXPECT_EQ(Char(1, 3), ' ');
  GoToXY(1, 25);
  Write("last");
  // On the bottom row the line end scrolls the text up to row 24 and leaves the cursor on row 25.
  WriteLine();
  EXPECT_EQ(Text(1, 24, 4), "last");
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(ConsoleTest, ClearingUsesTheCurrentAttribute) {
  SetWindow(5, 5, 10, 6);
  SetTextColour(2);
  HighVideo();
  // HighVideo adds the bright bit 0x08 to colour 2, and LowVideo below takes it off again.
  EXPECT_EQ(Console.textAttr, 0x0A);
  ClearWindow();
  EXPECT_TRUE(RunHasAttr(5, 5, 6, 0x0A));
  EXPECT_EQ(Attr(11, 5), 0x07);
  GoToXY(3, 2);
  LowVideo();
  ClearToEndOfLine();
  // Window column 3 is screen column 7: columns 5 and 6 keep the earlier clear, 7 to 10 get the
  // new attribute.
  EXPECT_TRUE(RunHasAttr(5, 6, 2, 0x0A));
  EXPECT_TRUE(RunHasAttr(7, 6, 4, 0x02));
  EXPECT_EQ(WhereX(), 3);
  NormalVideo();
  EXPECT_EQ(Console.textAttr, 0x07);
}

TEST_F(ConsoleTest, WriteWidthRightAligns) {
  WriteNumber(7, 3);
  // A text longer than its width is written whole, not cut.
  WriteWidth("abcd", 2);
  EXPECT_EQ(Text(1, 1, 7), "  7abcd");
}

TEST_F(ConsoleTest, DrawFrameOfTheMainMenu) {
  SetWindow(1, 1, 79, 25);
  SetTextColour(2);
  DrawFrame(1, 1, 79, 24, "KM3712 - Keuze Menu");
  EXPECT_EQ(Text(30, 2, 19), "KM3712 - Keuze Menu");
  EXPECT_EQ(Attr(30, 2), 0x0A);
  EXPECT_EQ(Console.textAttr, 0x0F);
  // The border, title and rule take rows 1 to 3 and the bottom border row 24, which leaves rows 4
  // to 23 and columns 2 to 78.
  EXPECT_EQ(Console.windowLeft, 2);
  EXPECT_EQ(Console.windowTop, 4);
  EXPECT_EQ(Console.windowRight, 78);
  EXPECT_EQ(Console.windowBottom, 23);
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 4);
}

TEST_F(ConsoleTest, DrawFrameInAnInnerWindowIsShiftedButSetsAbsoluteWindow) {
  SetWindow(3, 6, 76, 23);
  SetTextColour(2);
  DrawFrame(4, 2, 70, 15, "Helpscherm");
  // Drawing is relative to the window at 3, 6: corner 4, 2 lands on 4 + 2 = 6 and 2 + 5 = 7.
  EXPECT_EQ(Char(6, 7), 201);
  EXPECT_EQ(Char(72, 20), 188);
  EXPECT_EQ(Text(34, 8, 10), "Helpscherm");
  EXPECT_EQ(Char(6, 9), 204);
  // The new window comes from the arguments without that shift: 4 + 1 and 2 + 3.
  EXPECT_EQ(Console.windowLeft, 5);
  EXPECT_EQ(Console.windowTop, 5);
}

// Written like any text, the bottom-right corner on the window's last cell
// scrolls the window: the top border goes and the bottom row is left blank.
TEST_F(ConsoleTest, DrawFrameOnTheLastCellOfTheWindowScrollsIt) {
  SetWindow(1, 1, 80, 25);
  DrawFrame(1, 1, 80, 25, "T");
  EXPECT_EQ(Char(1, 1), 186);
  EXPECT_EQ(Char(80, 1), 186);
  // Title and rule stand on their unscrolled rows 2 and 3, so they are written after the corner
  // has scrolled the sides and bottom border up one row.
  EXPECT_EQ(Text(1, 2, 80), "\xBA" + std::string(38, ' ') + "T" + std::string(39, ' ') + "\xBA");
  EXPECT_EQ(Text(1, 3, 80), "\xCC" + std::string(78, '\xCD') + "\xB9");
  EXPECT_EQ(Text(1, 24, 80), "\xC8" + std::string(78, '\xCD') + "\xBC");
  EXPECT_EQ(RowText(25), std::string(80, ' '));
}

TEST_F(ConsoleTest, SaveAndRestoreNest) {
  Write("first");
  SaveScreen();
  GoToXY(1, 1);
  Write("second");
  SaveScreen();
  SetTextColour(4);
  ClearWindow();
  EXPECT_EQ(ScreenStackDepth(), 2);
  RestoreScreen();
  EXPECT_EQ(Text(1, 1, 6), "second");
  // Attributes come back with the characters: the clear had left colour 4 here.
  EXPECT_EQ(Attr(1, 1), 0x07);
  RestoreScreen();
  EXPECT_EQ(Text(1, 1, 6), "first ");
  RestoreScreen();  // empty stack: nothing
  EXPECT_EQ(Text(1, 1, 6), "first ");
  EXPECT_EQ(ScreenStackDepth(), 0);
}

TEST_F(ConsoleTest, SaveScreenNeedsABlockOf4100Bytes) {
  SetScreenMemory(4100);
  SaveScreen();
  RestoreScreen();
  SaveScreen();  // the restore gave the block back
  // One byte short of the block, so the save has to end the program instead of returning.
  SetScreenMemory(4099);
  SetTextColour(14);
  try {
    SaveScreen();
    FAIL() << "SaveScreen went on without memory";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code, 1);
  }
  EXPECT_EQ(Text(1, 1, 33), "Display pagina niet beschikbaar. ");
  EXPECT_EQ(Attr(1, 1), 0x0E);
  EXPECT_EQ(RowText(2), std::string(80, ' '));
}

TEST_F(ConsoleTest, WriteRepeatedOnlyFrom1To100) {
  for (int count : {0, -1, 101}) WriteRepeated('x', count);
  // A count out of range writes nothing at all; it is not clamped to 1 or 100.
  EXPECT_EQ(WhereX(), 1);
  WriteRepeated('x', 100);
  EXPECT_EQ(Text(1, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(Text(1, 2, 21), std::string(20, 'x') + " ");
}

TEST_F(ConsoleTest, PollKeyNeverWaits) {
  // Starts as a value other than 0 to show that PollKey overwrites it even when no key waits.
  std::uint8_t ch = 'z';
  EXPECT_FALSE(PollKey(ch));
  EXPECT_EQ(ch, 0);
  host.Extended(77);
  // False here looks the same as no key, so a caller sees the scan code only by polling again.
  EXPECT_FALSE(PollKey(ch));  // the 0 of the extended key
  EXPECT_TRUE(PollKey(ch));
  EXPECT_EQ(ch, 77);
}

// A key ends the wait at once and stays for ReadKey, the scan code of an
// extended key with it; without one the wait gives up when its time is up.
TEST_F(ConsoleTest, WaitForKeyEndsAtAKeyOrAtItsTimeLimit) {
  const std::int64_t start = host.NowMs();
  EXPECT_FALSE(WaitForKey(2000));
  EXPECT_GE(host.NowMs() - start, 2000);
  // The wait may overrun its limit a little, but by less than 100 ms.
  EXPECT_LT(host.NowMs() - start, 2100);
  EXPECT_FALSE(WaitForKey(0));

  host.Extended(59);
  const std::int64_t keyed = host.NowMs();
  EXPECT_TRUE(WaitForKey(2000));
  EXPECT_TRUE(WaitForKey(NoTimeLimit));
  // The host's clock has not moved, so neither wait spent time with a key pending.
  EXPECT_EQ(host.NowMs(), keyed);
  EXPECT_EQ(ReadKey(), 0);
  // Half of the extended key has been read; its scan code still counts as a waiting key.
  EXPECT_TRUE(WaitForKey(0));
  EXPECT_EQ(ReadKey(), 59);

  host.idlePollLimit = 10;  // a wait with no limit and no key waits for good
  EXPECT_THROW(WaitForKey(NoTimeLimit), platform::KeysExhausted);
}

// Ctrl+C during the wait ends the program as it would at a key read.
TEST_F(ConsoleTest, WaitForKeyActsOnABreak) {
  host.Key(3);
  try {
    WaitForKey(2000);
    ADD_FAILURE() << "the wait went on";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code, 255);
    EXPECT_EQ(end.cause, platform::StopRequest::Break);
  }
}

TEST_F(ConsoleTest, ReadKeyGivesTheScanCodeOfAnExtendedKeyNext) {
  host.Extended(59);
  host.Type("a");
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 59);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyPressed());
}

TEST_F(ConsoleTest, ReadLineEditingKeys) {
  // Keys 8 and 19 delete one character, 27 and 1 empty the line. In the last case 75 is also the
  // code of 'K', so it must be dropped together with the 0 before it.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> keys;
    std::size_t maxLength;
    std::string line;
  } cases[] = {
      {"plain", {'a', 'b', 13}, 40, "ab"},
      {"cut to the variable", {'a', 'b', 'c', 13}, 2, "ab"},
      {"backspace", {'a', 'b', 8, 'c', 13}, 40, "ac"},
      {"ctrl+s", {'a', 'b', 19, 13}, 40, "a"},
      {"esc", {'a', 'b', 27, 'c', 13}, 40, "c"},
      {"ctrl+a", {'a', 1, 13}, 40, ""},
      {"control keys ignored", {'a', 2, 9, 13}, 40, "a"},
      {"extended keys ignored", {'a', 0, 75, 13}, 40, "a"},
  };
  for (const Case& c : cases) {
    // Replaces the queue, so keys left by one case cannot reach the next.
    host.keys.assign(c.keys.begin(), c.keys.end());
    EXPECT_EQ(ReadLine(c.maxLength), c.line) << c.name;
  }
}

TEST_F(ConsoleTest, ReadLineEchoesAndEndsTheLine) {
  GoToXY(5, 3);
  host.Type("abc\b\r");
  ReadLine(40);
  // The backspace also wipes the echoed c from the screen.
  EXPECT_EQ(Text(5, 3, 3), "ab ");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 4);
}

TEST_F(ConsoleTest, ReadLineBringsBackThePreviousLine) {
  host.Type("hello\r");
  ReadLine(40);
  // The typed X takes the place of the first l in the old line, so the rest copied after it is
  // "lo", not "llo".
  host.Type("\x04\x04X\x06\r");  // two characters, a new one, then the rest
  EXPECT_EQ(ReadLine(40), "heXlo");
}

TEST_F(ConsoleTest, ReadLineTakesAt126Characters) {
  // The limit holds below the 200 asked for: the last four letters are dropped, and Enter still
  // ends the line.
  host.Type(std::string(130, 'a') + "\r");
  EXPECT_EQ(ReadLine(200).size(), 126u);
}

}  // namespace
