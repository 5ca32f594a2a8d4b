// The main menu as the user sees it, and the ways out of the program.
#include <string>

#include "console/console.h"
#include "console/program_state.h"
#include "platform/video.h"
#include "screen_fixture.h"

namespace {

// Drives the real program with scripted keys, then reads back the text screen, the cursor, the
// console state and the program result. A run whose script is used up stops at the next key read
// with keysExhausted set, which is how the waiting menu is inspected; a run that ends by itself is
// judged by its exit code, trailer and cause. Columns and rows are absolute and count from 1, and
// attributes are raw colour bytes.
constexpr std::uint8_t kGreen = 0x02, kRed = 0x04, kLightGreen = 0x0A, kYellow = 0x0E;

class MainMenuTest : public ScreenTest {};

TEST_F(MainMenuTest, FrameTitleAndDateInTheTitleBar) {
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted) << Dump();

  // The codes are the double-line box characters of the DOS code page: 201, 187, 200 and 188 are
  // the corners, 205 and 186 the sides. The frame is 79 columns by 24 rows, so column 80 and row
  // 25 stay blank.
  EXPECT_EQ(Char(1, 1), 201);
  EXPECT_EQ(Text(2, 1, 77), std::string(77, static_cast<char>(205)));
  EXPECT_EQ(Char(79, 1), 187);
  EXPECT_EQ(Char(80, 1), ' ');
  EXPECT_TRUE(RunHasAttr(1, 1, 79, kGreen));
  for (int row = 2; row <= 23; ++row) {
    // Row 3 is the line under the title bar; its ends are the tees 204 and 185, checked after the
    // loop.
    if (row == 3) continue;
    EXPECT_EQ(Char(1, row), 186) << row;
    EXPECT_EQ(Char(79, row), 186) << row;
    EXPECT_EQ(Attr(79, row), kGreen) << row;
  }
  EXPECT_EQ(Char(1, 3), 204);
  EXPECT_EQ(Char(79, 3), 185);
  EXPECT_EQ(Text(2, 3, 77), std::string(77, static_cast<char>(205)));
  EXPECT_EQ(Char(1, 24), 200);
  EXPECT_EQ(Char(79, 24), 188);
  EXPECT_EQ(RowText(25), std::string(80, ' '));

  EXPECT_EQ(Text(4, 2, 13), "Tessorim B.V.");
  EXPECT_TRUE(RunHasAttr(4, 2, 13, kGreen));
  EXPECT_EQ(Text(30, 2, 19), "KM3712 - Keuze Menu");
  EXPECT_TRUE(RunHasAttr(30, 2, 19, kLightGreen));
  // The 19 characters fill columns 30 to 48, so a blank on either side shows that nothing else
  // touches the title.
  EXPECT_EQ(Char(29, 2), ' ');
  EXPECT_EQ(Char(49, 2), ' ');
  EXPECT_EQ(Text(68, 2, 10), "21/12/1993");
  EXPECT_TRUE(RunHasAttr(68, 2, 10, kGreen));
}

TEST_F(MainMenuTest, SevenKeysAndTheLegend) {
  Run();
  const char* descriptions[] = {
      " = Nieuwe lijst invoeren", " = Wijzigen bestaande lijst",  " = Laden van frequenties",
      " = Save frequenties",      " = Programmeer info aanmaken", " = Printen van kanalen",
      " = Einde - naar DOS",
  };
  for (int key = 1; key <= 7; ++key) {
    // The keys stand on every second row: F1 on 5 + 2 = 7, F7 on 5 + 14 = 19.
    int row = 5 + 2 * key;
    std::string description = descriptions[key - 1];
    EXPECT_EQ(Text(27, row, 2), "F" + std::to_string(key));
    EXPECT_TRUE(RunHasAttr(27, row, 2, kRed)) << row;
    EXPECT_EQ(Text(29, row, static_cast<int>(description.size())), description);
    EXPECT_TRUE(RunHasAttr(29, row, static_cast<int>(description.size()), kGreen)) << row;
  }
  // The legend is written in four coloured pieces, and their widths must add up to the 27 columns:
  // 15 + 3 + 4 + 5, with the trailing blanks belonging to the red F7 piece.
  EXPECT_EQ(Text(21, 21, 27), "Maak keuze uit F1 t/m F7   ");
  EXPECT_TRUE(RunHasAttr(21, 21, 15, kGreen));
  EXPECT_TRUE(RunHasAttr(36, 21, 3, kRed));
  EXPECT_TRUE(RunHasAttr(39, 21, 4, kGreen));
  EXPECT_TRUE(RunHasAttr(43, 21, 5, kRed));
}

TEST_F(MainMenuTest, WaitsWithTheCursorHiddenAndTheInnerWindowInForce) {
  Run();
  EXPECT_FALSE(CursorVisible());
  // The cursor rests on the top left corner of the inner window, which lies inside the frame:
  // columns 2 to 78, rows 4 to 23.
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(Console.windowLeft, 2);
  EXPECT_EQ(Console.windowTop, 4);
  EXPECT_EQ(Console.windowRight, 78);
  EXPECT_EQ(Console.windowBottom, 23);
  EXPECT_EQ(Console.textAttr, kYellow);
}

TEST_F(MainMenuTest, KeysWithoutAScreenOnlyRedraw) {
  // From the second pass on the menu clears in yellow, so compare with that.
  host.Type("q");
  Run();
  auto first = platform::Video.memory;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> keys;
  } cases[] = {
      {"letter", {'x'}},
      {"digit", {'5'}},
      {"Enter", {13}},
      {"Esc", {27}},
      {"F8", {0, scan::F8}},
      {"Up", {0, scan::Up}},
      {"Down", {0, scan::Down}},
      {"Left", {0, scan::Left}},
      {"Right", {0, scan::Right}},
  };
  for (const Case& c : cases) {
    // Each case replaces the whole queue. A function or arrow key is two bytes, 0 and its scan
    // code, and the menu has to take both as one key.
    host.keys.assign(c.keys.begin(), c.keys.end());
    ProgramResult result = Run();
    EXPECT_TRUE(result.keysExhausted) << c.name;
    EXPECT_EQ(platform::Video.memory, first) << c.name << "\n" << Dump();
    EXPECT_FALSE(CursorVisible()) << c.name;
  }
}

TEST_F(MainMenuTest, F7EndsWithEindeProgramma) {
  host.Extended(scan::F7);
  ProgramResult result = Run();
  EXPECT_FALSE(result.keysExhausted);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.trailer, "Einde programma\n");
  EXPECT_EQ(Text(1, 1, 15), "Einde programma");
  EXPECT_TRUE(RunHasAttr(1, 1, 15, kYellow));
  EXPECT_EQ(Text(16, 1, 65), std::string(65, ' '));
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 24);
  // 0x07 is light grey on black, the usual DOS text colour, so the menu's yellow does not outlive
  // the program.
  EXPECT_EQ(Console.textAttr, 0x07);
  EXPECT_EQ(host.shutdowns, 1);
}

TEST_F(MainMenuTest, CtrlCEndsWithExitCode255) {
  host.Type("\x03");
  ProgramResult result = Run();
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.trailer, "^C\n");
  // The echo lands where the menu was waiting, at column 2, row 4.
  EXPECT_EQ(Text(2, 4, 2), "^C");
  EXPECT_EQ(result.cause, platform::StopRequest::Break);
  EXPECT_EQ(host.shutdowns, 1);
}

TEST_F(MainMenuTest, SignalsEndTheProgramAtTheNextKeyRead) {
  struct Case {
    platform::StopRequest stop;
    // The exit codes follow the shell's rule of 128 plus the signal number: 128 + 15 for SIGTERM,
    // 128 + 1 for SIGHUP.
    int exitCode;
  } cases[] = {{platform::StopRequest::Terminate, 143}, {platform::StopRequest::HangUp, 129}};
  for (const Case& c : cases) {
    host.stop = c.stop;
    ProgramResult result = Run();
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.cause, c.stop);
  }
}

TEST_F(MainMenuTest, DateTextOfTheHostDate) {
  // Day, month, year. One-digit days and months are padded with a blank, not a zero, so the text
  // keeps its 10 columns.
  host.today = {5, 3, 1994};
  Run();
  EXPECT_EQ(DateText, " 5/ 3/1994");
  EXPECT_EQ(Text(68, 2, 10), " 5/ 3/1994");
}

}  // namespace
