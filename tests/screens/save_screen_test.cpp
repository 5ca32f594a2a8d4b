// F4: the name prompt, the silent and the spoken refusals, the overwrite
// question, and a save that cannot be written.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "channels/channel_table.h"
#include "console/console.h"
#include "listfile/list_file.h"
#include "platform/video.h"
#include "screen_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kLightGreen = 0x0A, kLightRed = 0x0C, kYellow = 0x0E;

Bytes Sentinel() { return Bytes(ListFileBytes, 0x5A); }

class SaveScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    host.keepScreens = true;
  }

  // Each run saves this table, filled in once start-up has cleared it.
  ProgramResult Run(const std::vector<std::string>& args = {}) {
    host.beforeNextKey = [] {
      TxFreq[0] = ParseFreq("145.5");
      RxFreq[0] = ParseFreq("145.5");
      RxFreq[7] = ParseFreq("430.0125");
    };
    return ScreenTest::Run(args);
  }
  void Save(const std::string& name) {
    host.Extended(scan::F4);
    host.Type(name + "\r");
  }
  bool AtMainMenu() const { return Text(30, 2, 19) == "KM3712 - Keuze Menu"; }
  // The bytes a save of that table gives.
  static Bytes Expected() {
    ChannelTableRecord table;
    table.TxFreq[0] = ParseFreq("145.5");
    table.RxFreq[0] = ParseFreq("145.5");
    table.RxFreq[7] = ParseFreq("430.0125");
    auto image = ListFileImage(table);
    return {image.begin(), image.end()};
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(workDir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SaveScreenTest, TitleAndPrompt) {
  host.Extended(scan::F4);
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(Text(24, 2, 27), "Submenu - save in filename ");
  EXPECT_TRUE(RunHasAttr(24, 2, 27, kLightGreen));
  EXPECT_EQ(Text(4, 2, 13), "Tessorim B.V.");
  EXPECT_EQ(Text(11, 8, 19), "Voer filenaam in : ");
  EXPECT_TRUE(RunHasAttr(11, 8, 19, kYellow));
  for (int row = 4; row <= 23; ++row) {
    if (row == 8) continue;
    EXPECT_EQ(Text(2, row, 77), std::string(77, ' ')) << row;
  }
  EXPECT_EQ(CursorColumn(), 30);
  EXPECT_EQ(CursorRow(), 8);
}

// The name goes into capitals and gets ".km3"; nothing confirms the save.
TEST_F(SaveScreenTest, SavesTheTableUnderTheNameInCapitals) {
  Save("test");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_TRUE(AtMainMenu()) << Dump();
  EXPECT_EQ(Files(), std::vector<std::string>{"TEST.km3"});
  EXPECT_EQ(ReadFile("TEST.km3"), Expected());
  EXPECT_TRUE(host.delays.empty());
}

// The capitals of the typed name do not hide a folder in another case: the
// file goes into the folder found, under the name as built. A missing folder
// gives the message of a save that cannot be written.
TEST_F(SaveScreenTest, FolderIsFoundWhateverItsCase) {
  fs::create_directories(workDir / "sub" / "Inner");
  const struct {
    const char* typed;
    const char* saved;  // null: refused
  } cases[] = {
      {"sub/new", "sub/NEW.km3"},
      {"Sub/inner/new", "sub/Inner/NEW.km3"},
      {"nowhere/new", nullptr},
  };
  for (const auto& c : cases) {
    host.keys.clear();
    Save(c.typed);
    ASSERT_TRUE(Run().keysExhausted) << c.typed;
    if (c.saved != nullptr) {
      EXPECT_TRUE(AtMainMenu()) << c.typed << "\n" << Dump();
      EXPECT_EQ(ReadFile(c.saved), Expected()) << c.typed;
    } else {
      const std::string message = "File NOWHERE/NEW.km3 kan niet worden geschreven.";
      EXPECT_EQ(Text(2, 9, static_cast<int>(message.size())), message) << Dump();
    }
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"sub"});
}

// A letter of the code page, as a typed e acute arrives, is that letter in
// UTF-8 in the name on disk; the question shows it as typed.
TEST_F(SaveScreenTest, CodePageLettersGoToDiskInUtf8) {
  Save("caf\x82");
  ASSERT_TRUE(Run().keysExhausted);
  EXPECT_EQ(Files(), std::vector<std::string>{"CAF\xC3\xA9.km3"});
  EXPECT_EQ(ReadFile("CAF\xC3\xA9.km3"), Expected());

  host.keys.clear();
  Save("caf\x82");
  ASSERT_TRUE(Run().keysExhausted);
  EXPECT_EQ(Text(2, 9, 25), "File CAF\x82.km3 bestaat al.") << Dump();
}

TEST_F(SaveScreenTest, FullStopOrEmptyNameIsRefusedSilently) {
  for (const char* name : {"test.km3", ".", "a.b", ""}) {
    host.keys.clear();
    Save(name);
    ProgramResult result = Run();
    ASSERT_TRUE(result.keysExhausted) << name;
    EXPECT_TRUE(AtMainMenu()) << name << "\n" << Dump();
    EXPECT_TRUE(Files().empty()) << name;
    EXPECT_TRUE(host.delays.empty()) << name;
  }
}

// The test-channel files are kept unless "/O" is given; a name that only
// looks like one is saved.
TEST_F(SaveScreenTest, ReservedNamesNeedTheOption) {
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"uhftest", "UHFTEST"}, {"Vhf1test", "VHF1TEST"}, {"VHF2TEST", "VHF2TEST"}};
  for (const auto& c : cases) {
    host.keys.clear();
    host.delays.clear();
    host.screensAtDelays.clear();
    Save(c.typed);
    ProgramResult result = Run();
    ASSERT_TRUE(result.keysExhausted) << c.typed;
    EXPECT_TRUE(AtMainMenu()) << c.typed;
    EXPECT_TRUE(Files().empty()) << c.typed;
    ASSERT_EQ(host.delays, std::vector<int>{2000}) << c.typed;
    const std::string message = std::string("Gebruik van ") + c.shown + " is niet toegestaan.";
    const int length = static_cast<int>(message.size());
    EXPECT_EQ(Text(host.screensAtDelays[0], 3, 11, length), message) << c.typed;
    EXPECT_TRUE(RunHasAttr(host.screensAtDelays[0], 3, 11, length, kYellow)) << c.typed;
  }

  for (const char* option : {"/O", "/o"}) {
    host.keys.clear();
    host.delays.clear();
    host.screensAtDelays.clear();
    Save("uhftest");
    Run({option});
    EXPECT_TRUE(host.delays.empty()) << option;
    EXPECT_EQ(ReadFile("UHFTEST.km3"), Expected()) << option;
    fs::remove(workDir / "UHFTEST.km3");
  }

  host.keys.clear();
  Save("A:uhftest");
  Run();
  EXPECT_EQ(Files(), std::vector<std::string>{"A:UHFTEST.km3"});
}

// The overwrite question takes J and N in both cases and ignores every other
// key; it shows the full name as built, while the file keeps its own.
TEST_F(SaveScreenTest, OverwriteQuestion) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> keys;
    bool overwritten;
  } cases[] = {
      {"J", {'J'}, true},
      {"j", {'j'}, true},
      {"N", {'N'}, false},
      {"n", {'n'}, false},
      {"others, then j", {'x', 13, 27, ' ', 'y', 0, scan::F1, 0, scan::F7, 'j'}, true},
      {"others, then N", {'1', 0, scan::Down, 'N'}, false},
  };
  for (const auto& c : cases) {
    WriteFile("test.KM3", Sentinel());
    host.keys.clear();
    Save("test");
    host.keys.insert(host.keys.end(), c.keys.begin(), c.keys.end());
    ProgramResult result = Run();
    ASSERT_TRUE(result.keysExhausted) << c.name;
    EXPECT_TRUE(AtMainMenu()) << c.name << "\n" << Dump();
    EXPECT_EQ(Files(), std::vector<std::string>{"test.KM3"}) << c.name;
    EXPECT_EQ(ReadFile("test.KM3"), c.overwritten ? Expected() : Sentinel()) << c.name;
  }

  WriteFile("test.KM3", Sentinel());
  host.keys.clear();
  Save("test");
  host.Type("xyz");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(Text(2, 9, 25), "File TEST.km3 bestaat al.");
  EXPECT_EQ(Text(2, 10, 22), "Overschrijven (J/N) : ");
  EXPECT_TRUE(RunHasAttr(2, 9, 25, kYellow));
  EXPECT_EQ(Text(24, 10, 55), std::string(55, ' '));  // nothing echoed
  EXPECT_EQ(CursorColumn(), 24);
  EXPECT_EQ(CursorRow(), 10);
  EXPECT_EQ(ReadFile("test.KM3"), Sentinel());
}

// A read-only file is no file to the question, and then cannot be written:
// the message, a key that it takes, and the old file as it was.
TEST_F(SaveScreenTest, ReadOnlyFileIsNotOverwritten) {
  WriteFile("TEST.km3", Sentinel());
  fs::permissions(workDir / "TEST.km3", fs::perms(0444));
  Save("test");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  const std::string message = "File TEST.km3 kan niet worden geschreven. - Druk een toets";
  EXPECT_EQ(Text(2, 9, static_cast<int>(message.size())), message) << Dump();
  EXPECT_TRUE(RunHasAttr(2, 9, static_cast<int>(message.size()), kLightRed));
  EXPECT_EQ(Text(2, 10, 77), std::string(77, ' '));
  EXPECT_FALSE(CursorVisible());
  EXPECT_EQ(ReadFile("TEST.km3"), Sentinel());

  // The key is read whole: F7 only ends the message, the menu waits anew.
  host.keys.clear();
  Save("test");
  host.Extended(scan::F7);
  result = Run();
  EXPECT_TRUE(result.keysExhausted);
  EXPECT_TRUE(AtMainMenu()) << Dump();
  EXPECT_EQ(Files(), std::vector<std::string>{"TEST.km3"});
}

// In a directory that may not be written the save fails with its message,
// after the overwrite question when the file itself is writable.
TEST_F(SaveScreenTest, ReadOnlyDirectoryFailsTheSave) {
  fs::create_directory(workDir / "SUB");
  WriteFile("SUB/OLD.km3", Sentinel());
  fs::permissions(workDir / "SUB", fs::perms(0555));

  Save("sub/new");
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  const std::string message = "File SUB/NEW.km3 kan niet worden geschreven. - Druk een toets";
  EXPECT_EQ(Text(2, 9, static_cast<int>(message.size())), message) << Dump();
  EXPECT_TRUE(RunHasAttr(2, 9, static_cast<int>(message.size()), kLightRed));

  // The message covers the first line of the question.
  host.keys.clear();
  Save("sub/old");
  host.Type("J");
  result = Run();
  ASSERT_TRUE(result.keysExhausted);
  const std::string failed = "File SUB/OLD.km3 kan niet worden geschreven. - Druk een toets";
  EXPECT_EQ(Text(2, 9, static_cast<int>(failed.size())), failed) << Dump();
  EXPECT_EQ(Text(2, 10, 22), "Overschrijven (J/N) : ");

  fs::permissions(workDir / "SUB", fs::perms(0755));
  EXPECT_EQ(ReadFile("SUB/OLD.km3"), Sentinel());
  std::vector<std::string> inside;
  for (const auto& entry : fs::directory_iterator(workDir / "SUB"))
    inside.push_back(entry.path().filename().string());
  EXPECT_EQ(inside, std::vector<std::string>{"OLD.km3"});
}

TEST_F(SaveScreenTest, EveryPromptWaitsForItsOwnName) {
  Save("one");
  Save("two");
  host.Extended(scan::F3);
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(Files(), (std::vector<std::string>{"ONE.km3", "TWO.km3"}));
  EXPECT_EQ(Text(6, 22, 18), "Voer filenaam in: ") << Dump();
  EXPECT_EQ(Text(11, 5, 16), "ONE             ");
  EXPECT_EQ(Text(27, 5, 3), "TWO");
  EXPECT_EQ(CursorColumn(), 24);
  EXPECT_EQ(CursorRow(), 22);
}

}  // namespace
