// F4: the name prompt, the silent and the spoken refusals, the overwrite
// question, and a save that cannot be written.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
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

// The headless host, plus a hook that fills the channel table once start-up
// has cleared it (at the first key read of a run), and a copy of the screen
// at every pause, since the menu draws over it before the keys run out.
class ProbeHost : public platform::HeadlessHost {
 public:
  std::uint8_t ReadKeyByte() override {
    if (std::exchange(armed, false) && beforeFirstKey) beforeFirstKey();
    return HeadlessHost::ReadKeyByte();
  }
  void Delay(int ms) override {
    pauses.push_back({ms, platform::Video});
    HeadlessHost::Delay(ms);
  }

  bool armed = false;
  std::function<void()> beforeFirstKey;
  std::vector<std::pair<int, platform::VideoState>> pauses;
};

Bytes Sentinel() { return Bytes(ListFileBytes, 0x5A); }

class SaveScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    platform::SetHost(&probe);
    probe.beforeFirstKey = [] {
      TxFreq[0] = ParseFreq("145.5");
      RxFreq[0] = ParseFreq("145.5");
      RxFreq[7] = ParseFreq("430.0125");
    };
  }

  ProgramResult Run(const std::vector<std::string>& args = {}) {
    probe.armed = true;
    return ScreenTest::Run(args);
  }
  void Save(const std::string& name) {
    probe.Extended(scan::F4);
    probe.Type(name + "\r");
  }
  bool AtMainMenu() const { return Text(30, 2, 19) == "KM3712 - Keuze Menu"; }
  // The bytes a save of the probe's table gives.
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

  ProbeHost probe;
};

TEST_F(SaveScreenTest, TitleAndPrompt) {
  probe.Extended(scan::F4);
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
  EXPECT_TRUE(probe.pauses.empty());
}

TEST_F(SaveScreenTest, FullStopOrEmptyNameIsRefusedSilently) {
  for (const char* name : {"test.km3", ".", "a.b", ""}) {
    probe.keys.clear();
    Save(name);
    ProgramResult result = Run();
    ASSERT_TRUE(result.keysExhausted) << name;
    EXPECT_TRUE(AtMainMenu()) << name << "\n" << Dump();
    EXPECT_TRUE(Files().empty()) << name;
    EXPECT_TRUE(probe.pauses.empty()) << name;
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
    probe.keys.clear();
    probe.pauses.clear();
    Save(c.typed);
    ProgramResult result = Run();
    ASSERT_TRUE(result.keysExhausted) << c.typed;
    EXPECT_TRUE(AtMainMenu()) << c.typed;
    EXPECT_TRUE(Files().empty()) << c.typed;
    ASSERT_EQ(probe.pauses.size(), 1u) << c.typed;
    EXPECT_EQ(probe.pauses[0].first, 2000);
    const std::string message = std::string("Gebruik van ") + c.shown + " is niet toegestaan.";
    std::string shown;
    for (int x = 3; x < 3 + static_cast<int>(message.size()); ++x)
      shown.push_back(static_cast<char>(probe.pauses[0].second.Char(x - 1, 10)));
    EXPECT_EQ(shown, message) << c.typed;
    EXPECT_EQ(probe.pauses[0].second.Attr(2, 10), kYellow);
  }

  for (const char* option : {"/O", "/o"}) {
    probe.keys.clear();
    probe.pauses.clear();
    Save("uhftest");
    Run({option});
    EXPECT_TRUE(probe.pauses.empty()) << option;
    EXPECT_EQ(ReadFile("UHFTEST.km3"), Expected()) << option;
    fs::remove(workDir / "UHFTEST.km3");
  }

  probe.keys.clear();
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
    probe.keys.clear();
    Save("test");
    probe.keys.insert(probe.keys.end(), c.keys.begin(), c.keys.end());
    ProgramResult result = Run();
    ASSERT_TRUE(result.keysExhausted) << c.name;
    EXPECT_TRUE(AtMainMenu()) << c.name << "\n" << Dump();
    EXPECT_EQ(Files(), std::vector<std::string>{"test.KM3"}) << c.name;
    EXPECT_EQ(ReadFile("test.KM3"), c.overwritten ? Expected() : Sentinel()) << c.name;
  }

  WriteFile("test.KM3", Sentinel());
  probe.keys.clear();
  Save("test");
  probe.Type("xyz");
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
  probe.keys.clear();
  Save("test");
  probe.Extended(scan::F7);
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
  probe.keys.clear();
  Save("sub/old");
  probe.Type("J");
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
  probe.Extended(scan::F3);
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
