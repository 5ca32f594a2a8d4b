// F3: the listing of the list files, the name prompt, the refusals, and the
// loaded channels page by page.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "channels/channel_table.h"
#include "console/console.h"
#include "failing_folder_reads.h"
#include "listfile/list_file.h"
#include "platform/video.h"
#include "screen_fixture.h"

namespace {

constexpr std::uint8_t kLightGreen = 0x0A, kLightRed = 0x0C, kYellow = 0x0E;
constexpr const char* kPrompt = "Voer filenaam in: ";

struct Channel {
  int n;
  std::string tx;
  std::string rx;
};

std::vector<std::uint8_t> ListBytes(const std::vector<Channel>& channels) {
  ChannelTableRecord table;
  for (const Channel& c : channels) {
    table.TxFreq[c.n] = ParseFreq(c.tx);
    table.RxFreq[c.n] = ParseFreq(c.rx);
  }
  auto image = ListFileImage(table);
  return {image.begin(), image.end()};
}

// Channels first to first + count - 1; channel n sends on 150 + n + 0.125
// MHz and receives on 160 + n + 0.5 MHz.
std::vector<Channel> Channels(int first, int count) {
  std::vector<Channel> channels;
  for (int n = first; n < first + count; ++n)
    channels.push_back({n, std::to_string(150 + n) + ".125", std::to_string(160 + n) + ".5"});
  return channels;
}

std::string Number(int n) {
  std::string text = std::to_string(n);
  return std::string(3 - text.size(), ' ') + text;
}

class LoadScreenTest : public ScreenTest {
 protected:
  // F3 and a name with its Enter.
  void Load(const std::string& name) {
    host.Extended(scan::F3);
    host.Type(name + "\r");
  }
  bool AtMainMenu() const { return Text(30, 2, 19) == "KM3712 - Keuze Menu"; }

  // A channel line as it stands on an absolute row: number, transmit and
  // receive frequency in their columns.
  void ExpectLine(int row, const std::string& number, const std::string& tx,
                  const std::string& rx) const {
    EXPECT_EQ(Text(17, row, 3), number) << row << "\n" << Dump();
    EXPECT_EQ(Text(20, row, 8), std::string(8, ' ')) << row;
    EXPECT_EQ(Text(28, row, 8), tx) << row;
    EXPECT_EQ(Text(36, row, 13), std::string(13, ' ')) << row;
    EXPECT_EQ(Text(49, row, 8), rx) << row;
  }
};

TEST_F(LoadScreenTest, WithoutListFilesOnlyTheTitleAndThePrompt) {
  host.Extended(scan::F3);
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(Text(30, 2, 26), "Overzicht van KM3712 files");
  EXPECT_TRUE(RunHasAttr(30, 2, 26, kLightGreen));
  EXPECT_EQ(Text(4, 2, 13), "Tessorim B.V.");  // the frame's row stays
  for (int row = 4; row <= 21; ++row) EXPECT_EQ(Text(2, row, 77), std::string(77, ' ')) << row;
  EXPECT_EQ(Text(6, 22, 18), kPrompt);
  EXPECT_TRUE(RunHasAttr(6, 22, 18, kYellow));
  EXPECT_EQ(CursorColumn(), 24);
  EXPECT_EQ(CursorRow(), 22);
  EXPECT_TRUE(CursorVisible());
}

// Four names to a row from column 10 of the window, in capitals and name
// order; other files, directories and hidden files are not list files.
TEST_F(LoadScreenTest, FiveFilesGiveARowOfFourAndOne) {
  for (const char* name : {"delta.km3", "Alpha.KM3", "ECHO.km3", "charlie.Km3", "BRAVO.KM3",
                           "notes.txt", "km3", ".hidden.km3"})
    WriteFile(name, {});
  std::filesystem::create_directory(workDir / "folder.km3");
  host.Extended(scan::F3);
  Run();
  const struct {
    int column, row;
    const char* name;
  } expected[] = {
      {11, 5, "ALPHA"}, {27, 5, "BRAVO"}, {43, 5, "CHARLIE"}, {59, 5, "DELTA"}, {11, 6, "ECHO"},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(Text(e.column, e.row, 16), e.name + std::string(16 - std::string(e.name).size(), ' '))
        << e.name << "\n"
        << Dump();
    EXPECT_TRUE(RunHasAttr(e.column, e.row, 5, kYellow)) << e.name;
  }
  EXPECT_EQ(Text(2, 5, 9), std::string(9, ' '));
  EXPECT_EQ(Text(15, 6, 64), std::string(64, ' '));
  EXPECT_EQ(Text(2, 7, 77), std::string(77, ' '));
  EXPECT_EQ(Text(6, 22, 18), kPrompt);
}

// Names on disk are UTF-8: each shows as its code-page character, a
// character the code page lacks as '?', and each loads by the name shown (a
// '?' name only where no other shows the same).
TEST_F(LoadScreenTest, Utf8NamesShowInTheCodePageAndLoad) {
  WriteFile("caf\xC3\xA9.km3", ListBytes({{0, "150", "151"}}));
  WriteFile("\xC3\x84rger.km3", ListBytes({{1, "152", "153"}}));
  WriteFile(
      "A\xE2\x82\xAC"
      "B.km3",
      ListBytes({{2, "154", "155"}}));
  WriteFile("x\xE9y.km3", ListBytes({{3, "156", "157"}}));  // no UTF-8
  WriteFile("Z\xE2\x82\xAC.km3", {});
  WriteFile("Z\xE2\x84\xA2.km3", {});  // Z? twice
  host.Extended(scan::F3);
  Run();
  EXPECT_EQ(Text(11, 5, 64), "A?B             CAF\x82            X?Y             Z?              ")
      << Dump();
  EXPECT_EQ(Text(11, 6, 32), "Z?              \x8ERGER           ");

  const struct {
    const char* typed;
    int channel;  // -1: missing
  } cases[] = {{"caf\x82", 0}, {"\x8Erger", 1}, {"a?b", 2}, {"X?Y", 3}, {"z?", -1}};
  for (const auto& c : cases) {
    host.keys.clear();
    Load(c.typed);
    Run();
    if (c.channel < 0) {
      EXPECT_EQ(Text(2, 23, 20), " is niet aanwezig. -") << c.typed << "\n" << Dump();
      continue;
    }
    EXPECT_EQ(Text(30, 2, 18), "Momenteel geladen ") << c.typed << "\n" << Dump();
    EXPECT_EQ(Text(48, 2, static_cast<int>(std::string(c.typed).size())), c.typed);
    EXPECT_EQ(Text(17, 6, 3), Number(c.channel)) << c.typed;
  }
}

// A folder that cannot be read to its end (EOVERFLOW on a 32-bit system)
// shows no overview rather than an empty one; a name in its exact case still
// loads, one in another case is said not to be found for that reason.
TEST_F(LoadScreenTest, AFolderThatCannotBeReadIsSaidSo) {
  WriteFile("alpha.km3", ListBytes({{4, "150", "151"}}));
  WriteFile("beta.km3", {});
  FailingFolderReads failing;
  host.Extended(scan::F3);
  Run();
  EXPECT_EQ(Text(11, 5, 49), "Deze map kan niet worden gelezen: geen overzicht.") << Dump();
  EXPECT_TRUE(RunHasAttr(11, 5, 49, kLightRed));
  EXPECT_EQ(Text(6, 22, 18), kPrompt);
  EXPECT_TRUE(RunHasAttr(6, 22, 18, kYellow));

  const struct {
    const char* typed;
    const char* said;  // on the row below the prompt; "" where it loads
  } cases[] = {
      {"alpha", ""},
      {"ALPHA", " niet gevonden: map niet leesbaar, hoofdletters tellen. - Druk een toets"},
  };
  for (const auto& c : cases) {
    host.keys.clear();
    Load(c.typed);
    Run();
    if (*c.said == '\0') {
      EXPECT_EQ(Text(30, 2, 18), "Momenteel geladen ") << c.typed << "\n" << Dump();
      EXPECT_EQ(Text(17, 6, 3), Number(4)) << c.typed;
      continue;
    }
    EXPECT_EQ(Text(2, 23, static_cast<int>(std::string(c.said).size())), c.said) << c.typed << "\n"
                                                                                 << Dump();
  }
}

// Long names keep one blank between them, and the row ends as soon as the
// cursor has passed column 60, after three names here.
TEST_F(LoadScreenTest, LongNamesKeepOneBlankBetween) {
  for (const char* name :
       {"a234567890123456.km3", "b2345678901234567.km3", "c2345678901234567.km3", "short.km3"})
    WriteFile(name, {});
  host.Extended(scan::F3);
  Run();
  EXPECT_EQ(Text(11, 5, 68),
            "A234567890123456 B2345678901234567 C2345678901234567" + std::string(16, ' '))
      << Dump();
  EXPECT_EQ(Text(11, 6, 6), "SHORT ");
}

TEST_F(LoadScreenTest, EmptyNameReturnsToTheMenu) {
  host.Extended(scan::F3);
  host.Type("\r");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_TRUE(AtMainMenu()) << Dump();
}

// A missing file, one typed with its extension, and a read-only one all get
// the message; the key that ends it is left for the main menu.
TEST_F(LoadScreenTest, MissingFileMessageLeavesItsKeyForTheMenu) {
  WriteFile("test.km3", ListBytes({{0, "150", "150"}}));
  WriteFile("LOCKED.km3", ListBytes({{0, "150", "150"}}));
  std::filesystem::permissions(workDir / "LOCKED.km3", std::filesystem::perms(0444));
  for (const char* name : {"absent", "test.km3", "locked"}) {
    host.keys.clear();
    Load(name);
    ProgramResult result = Run();
    ASSERT_TRUE(result.keysExhausted) << name;
    const std::string message = " is niet aanwezig. - Druk een toets";
    EXPECT_EQ(Text(2, 23, 35), message) << name << "\n" << Dump();
    EXPECT_TRUE(RunHasAttr(2, 23, 35, kLightRed)) << name;
    EXPECT_EQ(Text(24, 22, static_cast<int>(std::string(name).size())), name);
    EXPECT_FALSE(CursorVisible()) << name;
    EXPECT_EQ(Console.textAttr, kYellow);
  }

  host.keys.clear();
  Load("absent");
  host.Extended(scan::F7);
  ProgramResult result = Run();
  EXPECT_FALSE(result.keysExhausted);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.trailer, "Einde programma\n");
}

// A damaged file is refused like a missing one, and the list loaded before
// it stays in memory.
TEST_F(LoadScreenTest, DamagedFileIsRefusedAndTheListStays) {
  const std::vector<std::uint8_t> good = ListBytes({{3, "145.5", "145.5"}});
  WriteFile("GOOD.km3", good);
  for (std::size_t size : {6u, 18u, 1548u}) {
    WriteFile("BAD.km3", std::vector<std::uint8_t>(size, 0x81));
    host.keys.clear();
    Load("good");
    host.Type("x");  // the page prompt
    Load("bad");
    ProgramResult result = Run();
    ASSERT_TRUE(result.keysExhausted) << size;
    const std::string message = " is geen geldige lijst. - Druk een toets";
    EXPECT_EQ(Text(2, 23, 40), message) << size << "\n" << Dump();
    EXPECT_TRUE(RunHasAttr(2, 23, 40, kLightRed)) << size;
    EXPECT_FALSE(CursorVisible());
    auto image = ListFileImage(ChannelTable);
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.end()), good) << size;
  }

  host.keys.clear();
  Load("bad");
  host.Extended(scan::F7);
  EXPECT_EQ(Run().exitCode, 0);
}

TEST_F(LoadScreenTest, SixteenChannelsFillOnePageWithoutASecondPrompt) {
  WriteFile("a.km3", ListBytes(Channels(0, 16)));
  Load("a");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  // The title goes over the listing title; the rest of the row stays.
  EXPECT_EQ(Text(30, 2, 26), "Momenteel geladen a.km3les");
  EXPECT_TRUE(RunHasAttr(30, 2, 23, kLightGreen));
  EXPECT_EQ(Text(2, 5, 77), std::string(77, ' '));
  for (int n = 0; n < 16; ++n) {
    ExpectLine(6 + n, Number(n), std::to_string(150 + n) + ".1250",
               std::to_string(160 + n) + ".5000");
    EXPECT_TRUE(RunHasAttr(17, 6 + n, 40, kYellow)) << n;
  }
  EXPECT_EQ(Text(34, 23, 14), "Druk een toets");
  EXPECT_EQ(Text(2, 22, 77), std::string(77, ' '));

  host.keys.clear();
  Load("a");
  host.Type("x");
  result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_TRUE(AtMainMenu()) << Dump();
}

TEST_F(LoadScreenTest, SeventeenChannelsGiveASecondPageOfOne) {
  WriteFile("a.km3", ListBytes(Channels(0, 17)));
  host.keepScreens = true;
  Load("a");
  host.Type("xy");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_TRUE(AtMainMenu()) << Dump();
  // Key reads: F3 (two bytes), "a", Enter, then the two page prompts.
  ASSERT_GE(host.screensAtKeys.size(), 6u);
  const platform::VideoState& first = host.screensAtKeys[4];
  const platform::VideoState& second = host.screensAtKeys[5];
  EXPECT_EQ(Text(first, 17, 21, 3), " 15");
  EXPECT_EQ(Text(first, 34, 23, 14), "Druk een toets");
  EXPECT_EQ(Text(second, 17, 6, 40),
            " 16" + std::string(8, ' ') + "166.1250" + std::string(13, ' ') + "176.5000");
  EXPECT_EQ(Text(second, 2, 7, 77), std::string(77, ' '));
  EXPECT_EQ(Text(second, 34, 23, 14), "Druk een toets");
}

// Channel 127 closes its page at once, and no prompt follows it.
TEST_F(LoadScreenTest, ChannelOneHundredTwentySevenEndsThePage) {
  WriteFile("a.km3", ListBytes(Channels(120, 8)));
  Load("a");
  Run();
  ExpectLine(6, "120", "270.1250", "280.5000");
  ExpectLine(13, "127", "277.1250", "287.5000");
  EXPECT_EQ(Text(34, 23, 14), "Druk een toets");

  host.keys.clear();
  Load("a");
  host.Type("x");
  Run();
  EXPECT_TRUE(AtMainMenu()) << Dump();
}

TEST_F(LoadScreenTest, EscOnAPageEndsTheDisplayAndTheListStays) {
  WriteFile("a.km3", ListBytes(Channels(0, 40)));
  Load("a");
  host.Key(27);
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_TRUE(AtMainMenu()) << Dump();
  EXPECT_EQ(FormatFreq(TxFreq[39]), "189.1250");
  EXPECT_EQ(FormatFreq(RxFreq[0]), "160.5000");
}

TEST_F(LoadScreenTest, OneDirectionOnlyShowsZeroForTheOther) {
  WriteFile("a.km3", ListBytes({{5, "0", "70.25"}, {9, "99.5", "0"}}));
  Load("a");
  Run();
  ExpectLine(6, "  5", "  0.0000", " 70.2500");
  ExpectLine(7, "  9", " 99.5000", "  0.0000");
}

TEST_F(LoadScreenTest, AnEmptyListReturnsWithoutAPrompt) {
  WriteFile("a.km3", {});
  Load("a");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_TRUE(AtMainMenu()) << Dump();
}

// The name is found whatever the case on disk; the title shows it as typed.
TEST_F(LoadScreenTest, NameIsFoundInAnyCase) {
  WriteFile("MyList.KM3", ListBytes({{0, "150", "151"}}));
  Load("mylist");
  Run();
  EXPECT_EQ(Text(30, 2, 28), "Momenteel geladen mylist.km3");
  ExpectLine(6, "  0", "150.0000", "151.0000");
}

}  // namespace
