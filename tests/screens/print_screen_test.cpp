// F6: the two fields, the confirmation, a printer that is not ready and one
// that fails during the printout.
#include "print/print_screen.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channels/channel_table.h"
#include "console/console.h"
#include "console/program_state.h"
#include "core/print/printed_list.h"
#include "platform/printer.h"
#include "recording_printer.h"
#include "screen_fixture.h"

namespace {

// Walks the print dialogue from F6 through both fields and the confirmation, with a recording
// printer in place of a real destination, and checks the screen as well as what reached the
// printer. The table is filled at the first key read of each run, and the expected printout is
// built from the same data. A script that runs out leaves the dialogue standing at a key read,
// where its prompts and cursor can be inspected; a script that goes on to the end shows up as a
// job, a cancelled job or the main menu.
constexpr std::uint8_t kGreen = 0x02, kLightGreen = 0x0A, kLightCyan = 0x0B, kLightRed = 0x0C,
                       kWhite = 0x0F;
constexpr std::uint8_t kBackspace = 8, kEnter = 13, kEsc = 27;

// Fills both the live table and the expected one, so the two cannot drift apart. Channel 0 has
// both directions, channel 9 only a receive frequency.
void FillTable(ChannelTableRecord& table) {
  table.TxFreq[0] = ParseFreq("145.5");
  table.RxFreq[0] = ParseFreq("145.5");
  table.RxFreq[9] = ParseFreq("430.0125");
}

class PrintScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    host.idlePollLimit = 50;
    platform::SetPrinterForTests(&printer);
  }
  void TearDown() override {
    // The platform was given a pointer to a member of this fixture, so it has to be taken back
    // before the fixture is destroyed.
    platform::SetPrinterForTests(nullptr);
    ScreenTest::TearDown();
  }

  // Hides the fixture's Run, so that tests in this class get a filled table without asking for it.
  // The hook is set for each run because each start-up clears the table again.
  ProgramResult Run(const std::vector<std::string>& args = {}) {
    // Start-up clears the table; fill it once the program reads its first key.
    host.beforeNextKey = [] { FillTable(ChannelTable); };
    return ScreenTest::Run(args);
  }
  // Appends raw bytes behind what is already queued, so it can follow host.Extended. Extended keys
  // must be spelled out here as 0 and the scan code.
  void Keys(const std::vector<std::uint8_t>& keys) {
    host.keys.insert(host.keys.end(), keys.begin(), keys.end());
  }
  bool AtMainMenu() const { return Text(30, 2, 19) == "KM3712 - Keuze Menu"; }
  // Calls the program's own PrintedList, so a match shows that the right table, names and date
  // were handed over, not that the layout is right. The date is the one the host reports in these
  // tests; a test that changes it needs another expected text.
  static std::string Printout(const std::string& name, const std::string& project) {
    ChannelTableRecord table;
    FillTable(table);
    return PrintedList(table, name, project, "21/12/1993");
  }

  RecordingPrinter printer;
};

TEST_F(PrintScreenTest, TitleAndFirstPrompt) {
  host.Extended(scan::F6);
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(Text(25, 2, 30), "Printen van gegevens op papier");
  EXPECT_TRUE(RunHasAttr(25, 2, 30, kLightRed));
  EXPECT_EQ(Text(4, 2, 13), "Tessorim B.V.");
  EXPECT_TRUE(RunHasAttr(4, 2, 13, kGreen));
  EXPECT_EQ(Text(68, 2, 10), "21/12/1993");
  // The 30 characters start at column 9 and end at 38, which puts the name field, and the cursor
  // below, at column 39.
  EXPECT_EQ(Text(9, 7, 30), "Voer de naam van de klant in: ");
  EXPECT_TRUE(RunHasAttr(9, 7, 30, kLightCyan));
  for (int row = 4; row <= 23; ++row) {
    if (row == 7) continue;
    EXPECT_EQ(Text(2, row, 77), std::string(77, ' ')) << row << "\n" << Dump();
  }
  EXPECT_EQ(Text(1, 1, 1), "\xC9");  // the menu's frame stays
  EXPECT_EQ(CursorColumn(), 39);
  EXPECT_EQ(CursorRow(), 7);
  EXPECT_TRUE(CursorVisible());
}

TEST_F(PrintScreenTest, SecondPromptAndConfirmation) {
  host.Extended(scan::F6);
  host.Type("radio\r");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(Text(39, 7, 5), "RADIO");
  EXPECT_TRUE(RunHasAttr(39, 7, 5, kWhite));
  // With 28 characters from column 9, the project field starts at column 37.
  EXPECT_EQ(Text(9, 9, 28), "Voer het projectnummer in:  ");
  EXPECT_TRUE(RunHasAttr(9, 9, 27, kLightCyan));
  EXPECT_EQ(CursorColumn(), 37);
  EXPECT_EQ(CursorRow(), 9);

  host.keys.clear();
  host.Extended(scan::F6);
  host.Type("radio\r12\r");
  result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(Text(37, 9, 2), "12");
  EXPECT_TRUE(RunHasAttr(37, 9, 2, kWhite));
  // The question takes 25 green columns, 9 to 33, and "J/N" the red ones from 34; the cursor goes
  // back onto the J.
  EXPECT_EQ(Text(9, 13, 28), "Gegevens goed ingevoerd? J/N");
  EXPECT_TRUE(RunHasAttr(9, 13, 25, kLightGreen));
  EXPECT_TRUE(RunHasAttr(34, 13, 3, kLightRed));
  EXPECT_EQ(CursorColumn(), 34);
  EXPECT_EQ(CursorRow(), 13);
  // Nothing may reach the printer before the question is answered.
  EXPECT_TRUE(printer.jobs.empty());
}

// What the keys put into the two fields, read back from the printed header.
TEST_F(PrintScreenTest, FieldsTakeCapitalsFromTheirOwnSet) {
  // The name keeps letters, digits, blanks and points; the project number keeps digits and M.
  // Other keys are dropped without a trace, and letters are raised to capitals. An extended key
  // arrives as two characters: the 0 is dropped and the scan code is judged like a typed letter,
  // so Right (77) gives M and F7 (65) gives A, while F6 (64, '@') falls out. In the project number
  // only Right's M survives out of the five scan codes.
  const struct {
    const char* name;
    std::vector<std::uint8_t> keys;  // after F6, up to the confirmation
    const char* customer;
    const char* project;
  } cases[] = {
      {"lower case", {'r', 'a', 'd', 'i', 'o', kEnter, kEnter}, "RADIO", ""},
      {"name set", {'a', '-', ' ', '.', '9', ',', '!', 'z', '/', kEnter, kEnter}, "A .9Z", ""},
      {"project set", {kEnter, '1', '2', 'm', 'a', '-', ' ', 'M', kEnter}, "", "12MM"},
      {"scan codes in the name",
       {0, scan::Right, 0, scan::F7, 0, scan::F6, kEnter, kEnter},
       "MA",
       ""},
      {"scan codes in the project",
       {kEnter, 0, scan::Right, 0, scan::Left, 0, scan::Up, 0, scan::Down, 0, scan::End, '7',
        kEnter},
       "",
       "M7"},
      {"full project field needs no Enter",
       {kEnter, '1', '2', '3', '4', '5', '6', '7', '8'},
       "",
       "12345678"},
      {"backspace",
       {'a', 'b', kBackspace, 'c', kEnter, kBackspace, '1', '2', kBackspace, kBackspace, '3',
        kEnter},
       "AC",
       "3"},
  };
  for (const auto& c : cases) {
    host.keys.clear();
    printer.jobs.clear();
    host.Extended(scan::F6);
    Keys(c.keys);
    // The case with eight digits sends no Enter, so this J reaches the question only if the field
    // closed itself; otherwise it would be dropped as a project character and nothing would print.
    host.Type("J");
    ProgramResult result = Run();
    ASSERT_TRUE(result.keysExhausted) << c.name;
    EXPECT_TRUE(AtMainMenu()) << c.name << "\n" << Dump();
    ASSERT_EQ(printer.jobs.size(), 1u) << c.name;
    EXPECT_EQ(printer.jobs[0], Printout(c.customer, c.project)) << c.name;
  }
}

// The allowed set follows the length alone: 8 is the project number, any
// other length the customer name. A full field takes no further key.
TEST_F(PrintScreenTest, ReadPrintFieldChoosesTheSetByLength) {
  // The same keys give "M1" at length 8 and "AM1. Z" at 7, 9 and 35. At length 2, "am" fills the
  // field and the 1 stays queued; at length 1 it is the Enter that stays behind.
  const struct {
    int length;
    const char* typed;
    const char* text;
    std::size_t keysLeft;
  } cases[] = {
      {8, "am1. z\r", "M1", 0},     {35, "am1. z\r", "AM1. Z", 0}, {7, "am1. z\r", "AM1. Z", 0},
      {9, "am1. z\r", "AM1. Z", 0}, {2, "am1", "AM", 1},           {1, "m\r", "M", 1},
  };
  ResetConsole();  // the full screen as the window
  for (const auto& c : cases) {
    host.keys.clear();
    host.Type(c.typed);
    // The field starts wherever the cursor stands, so the caller has to place it first.
    ScreenX = 10;
    ScreenY = 5;
    std::string text;
    ReadPrintField(c.length, text);
    EXPECT_EQ(text, c.text) << c.length << " " << c.typed;
    // The cursor moves on by the accepted characters only; a dropped key does not shift it.
    EXPECT_EQ(ScreenX, 10 + static_cast<int>(text.size())) << c.length << " " << c.typed;
    EXPECT_EQ(Text(10, 5, static_cast<int>(text.size())), text) << c.length << " " << c.typed;
    EXPECT_EQ(host.keys.size(), c.keysLeft) << c.length << " " << c.typed;
  }
}

// 35 characters fill the name field; the next key already goes to the
// project number.
TEST_F(PrintScreenTest, FullNameFieldNeedsNoEnter) {
  host.Extended(scan::F6);
  std::string name(35, 'Q');
  host.Type(name + "7");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  // The name fills columns 39 to 73. The blank in column 74 shows that the 7 did not spill over
  // into it.
  EXPECT_EQ(Text(39, 7, 36), name + " ");
  EXPECT_EQ(Text(37, 9, 2), "7 ");
  EXPECT_EQ(CursorColumn(), 38);
  EXPECT_EQ(CursorRow(), 9);
}

TEST_F(PrintScreenTest, BackspaceBlanksOrRings) {
  host.Extended(scan::F6);
  // The first backspace meets an empty field and rings; the second wipes the b and leaves the
  // cursor behind the A, at column 40.
  Keys({kBackspace, 'a', 'b', kBackspace});
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(host.bells, 1);
  EXPECT_EQ(Text(39, 7, 3), "A  ");
  EXPECT_EQ(CursorColumn(), 40);

  host.keys.clear();
  // The count starts again, so that the single bell expected below belongs to the project field.
  host.bells = 0;
  host.Extended(scan::F6);
  // Here the first backspace removes the 1 and the second, on the now empty field, rings.
  Keys({kEnter, '1', kBackspace, kBackspace});
  result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(host.bells, 1);
  EXPECT_EQ(Text(37, 9, 2), "  ");
  EXPECT_EQ(CursorColumn(), 37);
  EXPECT_EQ(CursorRow(), 9);
}

// Enter, J and j accept; any other key starts again from the name with both
// texts empty, over what the first entry left on the screen.
TEST_F(PrintScreenTest, Confirmation) {
  for (std::uint8_t accept : {kEnter, std::uint8_t{'J'}, std::uint8_t{'j'}}) {
    host.keys.clear();
    printer.jobs.clear();
    host.Extended(scan::F6);
    Keys({'a', kEnter, '1', kEnter, accept});
    ProgramResult result = Run();
    ASSERT_TRUE(result.keysExhausted) << int{accept};
    ASSERT_EQ(printer.jobs.size(), 1u) << int{accept};
    EXPECT_EQ(printer.jobs[0], Printout("A", "1")) << int{accept};
  }

  for (std::uint8_t refuse : {std::uint8_t{'N'}, kEsc, std::uint8_t{'x'}, std::uint8_t{' '}}) {
    // The first entry is "abc" and "12"; after the refusal comes "x" with its Enter, so the run
    // stops at the start of the second project entry.
    const std::vector<std::uint8_t> script = {'a', 'b',    'c',    kEnter, '1',
                                              '2', kEnter, refuse, 'x',    kEnter};
    host.keys.clear();
    printer.jobs.clear();
    host.Extended(scan::F6);
    Keys(script);
    ProgramResult result = Run();
    ASSERT_TRUE(result.keysExhausted) << int{refuse};
    EXPECT_TRUE(printer.jobs.empty()) << int{refuse};
    // The new X overwrites only the old A, and the 12 still stands in the project field although
    // its text is empty again. The screen therefore shows more than the program holds.
    EXPECT_EQ(Text(39, 7, 3), "XBC") << int{refuse};
    EXPECT_EQ(Text(37, 9, 2), "12") << int{refuse};
    EXPECT_EQ(CursorColumn(), 37) << int{refuse};
    EXPECT_EQ(CursorRow(), 9) << int{refuse};

    // The last run used up its keys, so the same script can be queued again without clearing.
    // Completed with "3" and J it prints X and 3, which proves that the BC and 12 left on the
    // screen never get into the texts.
    host.Extended(scan::F6);
    Keys(script);
    host.Type("3\rJ");
    result = Run();
    ASSERT_EQ(printer.jobs.size(), 1u) << int{refuse};
    EXPECT_EQ(printer.jobs[0], Printout("X", "3")) << int{refuse};
  }

  // The question reads one character: an extended key refuses with its 0,
  // and its scan code (77, Right) is the first character of the new name.
  host.keys.clear();
  printer.jobs.clear();
  host.Extended(scan::F6);
  Keys({'a', kEnter, kEnter, 0, scan::Right, kEnter, kEnter, 'J'});
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0], Printout("M", ""));
}

TEST_F(PrintScreenTest, PrintsAndReturnsWithoutAWord) {
  host.Extended(scan::F6);
  // The first two Enters close the fields, the third one accepts the question.
  host.Type("radio b.v.\r12m\r\r");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_TRUE(AtMainMenu()) << Dump();
  EXPECT_EQ(printer.readyChecks, 1);
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0], Printout("RADIO B.V.", "12M"));
}

TEST_F(PrintScreenTest, PrinterNotReady) {
  printer.ready = false;
  host.Extended(scan::F6);
  host.Type("radio\r12\r\r");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  // The message starts where the question stood, and its 40 characters cover the question's 28
  // completely. The cursor ends behind it, at 9 + 40 = 49.
  EXPECT_EQ(Text(9, 13, 40), "Printer is niet gereed - Druk een toets ");
  EXPECT_TRUE(RunHasAttr(9, 13, 40, kLightRed));
  EXPECT_EQ(CursorColumn(), 49);
  EXPECT_EQ(CursorRow(), 13);
  EXPECT_EQ(printer.readyChecks, 1);
  EXPECT_TRUE(printer.jobs.empty());
  // Neither a finished nor a cancelled job exists, because the printout is not begun on a printer
  // that is not ready.
  EXPECT_TRUE(printer.cancelled.empty());

  host.Type("x");
  result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_TRUE(AtMainMenu()) << Dump();
  EXPECT_TRUE(printer.jobs.empty());
}

// The printer's reason on the lines under the message, in its colour,
// wrapped at blanks inside the frame so that none of it is lost; the
// cursor stays after the message.
TEST_F(PrintScreenTest, TheReasonStandsUnderTheMessage) {
  const char* const kNotReady = "Printer is niet gereed - Druk een toets ";
  const char* const kFault = "Printer fout - Druk een toets";
  const std::string longReason = "de printer 'werkplaats' bestaat niet " + std::string(60, 'x');
  const struct {
    bool ready;
    const char* message;
    std::string reason;
    std::vector<std::string> shown;
  } cases[] = {
      {false, kNotReady, "de printer 'p' bestaat niet", {"de printer 'p' bestaat niet"}},
      {true, kFault, "geen lettertype met vaste breedte", {"geen lettertype met vaste breedte"}},
      {false,
       kNotReady,
       longReason,
       {"de printer 'werkplaats' bestaat niet", std::string(60, 'x')}},
      // A word longer than the row (a path) goes on on the next one.
      {true,
       kFault,
       "ontbreekt in /" + std::string(75, 'm'),
       {"ontbreekt in", "/" + std::string(69, 'm'), std::string(6, 'm')}},
      // Code page 437 on the screen; what it lacks shows as '?'.
      {false, kNotReady, "M\xc3\xbcller \xe2\x82\xac", {"M\x81ller ?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    printer.ready = c.ready;
    printer.failAfter = c.ready ? std::optional<std::size_t>(10) : std::nullopt;
    printer.reason = c.reason;
    host.Extended(scan::F6);
    host.Type("radio\r12\r\r");
    ASSERT_TRUE(Run().keysExhausted);
    const int length = static_cast<int>(std::string_view(c.message).size());
    EXPECT_EQ(Text(9, 13, length), c.message);
    for (int row = 14; row <= 22; ++row) {
      const std::size_t index = static_cast<std::size_t>(row - 14);
      const std::string shown = index < c.shown.size() ? c.shown[index] : "";
      EXPECT_EQ(Text(9, row, 70), shown + std::string(70 - shown.size(), ' ')) << "row " << row;
      if (!shown.empty()) {
        EXPECT_TRUE(RunHasAttr(9, row, static_cast<int>(shown.size()), kLightRed));
      }
      EXPECT_EQ(Text(79, row, 1), Text(79, 13, 1));  // the frame untouched
    }
    EXPECT_EQ(CursorColumn(), 9 + length);
    EXPECT_EQ(CursorRow(), 13);
    host.Type("x");
    ASSERT_TRUE(Run().keysExhausted);
    EXPECT_TRUE(AtMainMenu()) << Dump();
  }
}

// A printer that fails on the way costs the printout, not the program and
// not the list in memory.
TEST_F(PrintScreenTest, PrinterFailsDuringThePrintout) {
  // The printer takes 300 characters and then fails, so the cancelled job holds exactly the first
  // 300 of the expected text.
  printer.failAfter = 300;
  host.Extended(scan::F6);
  host.Type("radio\r12\r\r");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(Text(9, 13, 29), "Printer fout - Druk een toets");
  EXPECT_TRUE(RunHasAttr(9, 13, 29, kLightRed));
  // The 29 characters from column 9 leave the cursor at column 38.
  EXPECT_EQ(CursorColumn(), 38);
  EXPECT_EQ(CursorRow(), 13);
  ASSERT_EQ(printer.cancelled.size(), 1u);
  EXPECT_EQ(printer.cancelled[0], Printout("RADIO", "12").substr(0, 300));
  EXPECT_TRUE(printer.jobs.empty());

  // After a key the menu is back, with the list as it was.
  host.Extended(scan::F6);
  // This time the script runs through the failure as well: the last x is the key that the message
  // waits for.
  host.Type("radio\r12\r\rx");
  result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_TRUE(AtMainMenu()) << Dump();
  // The printer still fails after 300 characters and keeps its record across runs, so the second
  // attempt adds a second cancelled job.
  EXPECT_EQ(printer.cancelled.size(), 2u);
  ChannelTableRecord expected;
  FillTable(expected);
  EXPECT_EQ(ChannelTable.TxFreq, expected.TxFreq);
  EXPECT_EQ(ChannelTable.RxFreq, expected.RxFreq);
}

// Without a test printer, --printer names the destination; a path is a file
// that the printout is appended to.
TEST_F(PrintScreenTest, PrinterOptionNamesAFile) {
  platform::SetPrinterForTests(nullptr);
  std::string path = (workDir / "lijst.prn").string();
  // Two runs are needed, since after a single one an appended file and an overwritten one look
  // alike.
  for (int run = 0; run < 2; ++run) {
    host.keys.clear();
    host.Extended(scan::F6);
    // Three Enters leave the name empty, leave the project number empty and accept.
    host.Type("\r\r\r");
    ProgramResult result = Run({"--printer=" + path});
    ASSERT_TRUE(result.keysExhausted);
    EXPECT_TRUE(AtMainMenu()) << Dump();
  }
  std::vector<std::uint8_t> written = ReadFile("lijst.prn");
  std::string once = Printout("", "");
  EXPECT_EQ(std::string(written.begin(), written.end()), once + once);
}

}  // namespace
