// F5: the image is built, the output menu chooses the target, and the HEX
// records go into KM3712.hex or to the programmer, with the progress dots.
#include "progdata/programming_data_screen.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "channels/channel_table.h"
#include "console/console.h"
#include "core/files/safe_file.h"
#include "core/image/synth_word.h"
#include "listfile/list_file.h"
#include "platform/video.h"
#include "screen_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kGreen = 0x02, kRed = 0x04, kYellow = 0x0E;

struct Channel {
  int n;
  const char* tx;
  const char* rx;
};

std::vector<std::uint8_t> FixtureBytes(const std::string& name) {
  std::ifstream in(std::string(KM_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ListBytes(const std::vector<std::pair<const char*, const char*>>& pairs) {
  std::vector<std::uint8_t> bytes;
  for (const auto& [tx, rx] : pairs) {
    for (const char* text : {tx, rx}) {
      const Real6 value = ParseFreq(text);
      bytes.insert(bytes.end(), value.bytes.begin(), value.bytes.end());
    }
  }
  return bytes;
}

// A file size limit for the duration of one run: writes beyond it fail with
// EFBIG instead of raising SIGXFSZ. It stops root as well as anyone.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

class ProgrammingDataTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    host.keepScreens = true;
  }

  // The channels of the next run, set once start-up has cleared the table.
  void SetChannels(const std::vector<Channel>& channels) {
    host.beforeNextKey = [channels] {
      for (const Channel& c : channels) {
        TxFreq[c.n] = ParseFreq(c.tx);
        RxFreq[c.n] = ParseFreq(c.rx);
      }
    };
  }

  void CopyFixture(const std::string& name) const { WriteFile(name, FixtureBytes(name)); }

  // The names in the working directory.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(workDir))
      names.insert(entry.path().filename().string());
    return names;
  }

  std::vector<int> Delays() const { return host.delays; }
  // The screen as it stood at the Delay of that index.
  const platform::VideoState& AtDelay(std::size_t index) const {
    return host.screensAtDelays.at(index);
  }
};

std::string Dots(int count) { return std::string(static_cast<std::size_t>(count), '.'); }

// Inner window rows and columns are absolute minus 3 and minus 1.
constexpr int kTop = 4;
constexpr int kLeft = 2;

TEST_F(ProgrammingDataTest, OutputMenuTextsPositionsAndColours) {
  host.Extended(scan::F5);
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted) << Dump();

  const char* descriptions[] = {" = KM3712.HEX aanmaken", " = DATAIO 201", " = DATAIO series 22",
                                " = Terug naar hoofdmenu"};
  std::set<std::pair<int, int>> drawn;  // absolute (column, row) of every written cell
  auto expectRun = [&](int column, int row, const std::string& text, std::uint8_t attr) {
    const int length = static_cast<int>(text.size());
    EXPECT_EQ(Text(column, row, length), text) << Dump();
    EXPECT_TRUE(RunHasAttr(column, row, length, attr)) << text;
    for (int x = column; x < column + length; ++x) drawn.insert({x, row});
  };
  for (int key = 1; key <= 4; ++key) {
    const int row = kTop - 1 + 4 + 2 * key;
    expectRun(kLeft - 1 + 30, row, "F" + std::to_string(key), kRed);
    expectRun(kLeft - 1 + 32, row, descriptions[key - 1], kGreen);
  }
  const int legendRow = kTop - 1 + 15;
  int column = kLeft - 1 + 30;
  for (const auto& [text, attr] : std::vector<std::pair<std::string, std::uint8_t>>{
           {"Maak uw keuze uit : ", kGreen}, {"F1 ", kRed}, {"t/m ", kGreen}, {"F4   ", kRed}}) {
    expectRun(column, legendRow, text, attr);
    column += static_cast<int>(text.size());
  }

  // The rest of the inner window is blank in yellow; the frame stays.
  for (int row = 4; row <= 23; ++row)
    for (int x = 2; x <= 78; ++x) {
      if (drawn.count({x, row})) continue;
      EXPECT_EQ(Char(x, row), ' ') << x << "," << row << "\n" << Dump();
      EXPECT_EQ(Attr(x, row), kYellow) << x << "," << row;
    }
  EXPECT_EQ(Text(30, 2, 19), "KM3712 - Keuze Menu");
  EXPECT_EQ(Char(1, 4), 186);
  EXPECT_EQ(Char(79, 4), 186);

  EXPECT_FALSE(CursorVisible());
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(Console.textAttr, kYellow);
  EXPECT_TRUE(Delays().empty());
}

TEST_F(ProgrammingDataTest, KeysOtherThanF1ToF4AreIgnored) {
  host.Extended(scan::F5);
  Run();
  const std::string menu = Dump();

  host.Extended(scan::F5);
  host.Key(27);  // Esc
  host.Key(13);  // Enter
  host.Type("aZ1 ");
  for (std::uint8_t key : {scan::Up, scan::Down, scan::Left, scan::Right, scan::Home, scan::End,
                           scan::PgUp, scan::PgDn, scan::Del, scan::F5, scan::F6, scan::F7,
                           scan::F8, std::uint8_t{67}, std::uint8_t{68}})
    host.Extended(key);
  host.Key(0);  // a lone 0 at the end of the keys, with no scan code after it
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(Dump(), menu);
  EXPECT_EQ(Files(), std::set<std::string>{});
}

TEST_F(ProgrammingDataTest, F4ReturnsToTheMainMenuWithoutAFile) {
  host.Extended(scan::F5);
  host.Key('x');
  host.Extended(scan::F4);
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(Text(29, 15, 28), " = Programmeer info aanmaken") << Dump();
  EXPECT_EQ(Text(21, 21, 15), "Maak keuze uit ");
  EXPECT_EQ(Files(), std::set<std::string>{});
  EXPECT_TRUE(Delays().empty());
}

TEST_F(ProgrammingDataTest, HexFileWithDotsAndTheClosingPause) {
  host.Extended(scan::F5);
  host.Extended(scan::F1);
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted);
  EXPECT_EQ(Text(21, 21, 15), "Maak keuze uit ") << "back in the main menu\n" << Dump();

  ASSERT_EQ(Delays(), std::vector<int>{1000});
  const platform::VideoState& s = host.screensAtDelays.back();
  EXPECT_EQ(Text(s, 3, 5, 20), "KM3712.HEX aanmaken ");
  EXPECT_TRUE(RunHasAttr(s, 3, 5, 19, kYellow));
  EXPECT_EQ(Text(s, 2, 6, 77), Dots(77));
  EXPECT_EQ(Text(s, 2, 7, 52), Dots(51) + " ");
  EXPECT_EQ(Text(s, 2, 8, 19), "Overgedragen . . . ");
  EXPECT_TRUE(RunHasAttr(s, 2, 6, 77, kYellow));
  EXPECT_TRUE(RunHasAttr(s, 2, 7, 51, kYellow));
  EXPECT_TRUE(RunHasAttr(s, 2, 8, 18, kYellow));
  EXPECT_EQ(Text(s, 2, 9, 77), std::string(77, ' '));

  // An empty table: 2048 records and the end record, CR LF after each.
  const std::vector<std::uint8_t> bytes = ReadFile("KM3712.hex");
  const std::string text(bytes.begin(), bytes.end());
  ASSERT_EQ(text.size(), 92171u);
  EXPECT_EQ(text.substr(0, 45), ":108000000000000000000000000000000000000070\r\n");
  EXPECT_EQ(text.substr(text.size() - 56),
            ":10FFF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF11\r\n:00000001\r\n");
  EXPECT_EQ(Files(), std::set<std::string>{"KM3712.hex"}) << "no temporary file stays";

  // The mode of a newly created file, not that of a private temporary one.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(workDir / "KM3712.hex").permissions()), 0666 & ~mask);
}

TEST_F(ProgrammingDataTest, AnExistingHexFileIsReplaced) {
  WriteFile("KM3712.hex", {'o', 'l', 'd'});
  SetChannels({{0, "150.0", "0"}, {1, "150.0", "0"}});
  host.Extended(scan::F5);
  host.Extended(scan::F1);
  Run();
  const std::vector<std::uint8_t> bytes = ReadFile("KM3712.hex");
  ASSERT_EQ(bytes.size(), 92171u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 43),
            ":108000000C040800010D07000C040800010D070016");
}

// The lowest used channel of each direction chooses the test-channel file; a
// missing one is named on row 20 for 2 s, and the receive part is skipped
// after a missing transmit file.
TEST_F(ProgrammingDataTest, MissingTestChannelFileMessage) {
  struct Case {
    const char* why;
    std::vector<Channel> channels;
    const char* file;
  };
  const Case cases[] = {
      {"transmit below 100 MHz", {{3, "99.995", "0"}, {9, "450.0", "450.0"}}, "VHF1TEST.KM3"},
      {"transmit from 100 MHz", {{0, "150.0", "450.0"}}, "VHF2TEST.KM3"},
      {"transmit from 400 MHz", {{0, "420.0", "70.0"}}, "UHFTEST.KM3"},
      {"the lowest channel, not the lowest frequency",
       {{2, "450.0", "0"}, {5, "70.0", "0"}},
       "UHFTEST.KM3"},
      {"receive only", {{7, "0", "70.0"}, {8, "0", "450.0"}}, "VHF1TEST.KM3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    host.screensAtDelays.clear();
    host.delays.clear();
    SetChannels(c.channels);
    host.Extended(scan::F5);
    Run();

    ASSERT_EQ(Delays(), std::vector<int>{2000}) << "one message, one pause";
    const platform::VideoState& s = AtDelay(0);
    const std::string message = std::string("FIle ") + c.file + " is niet beschikbaar.";
    const int length = static_cast<int>(message.size());
    EXPECT_EQ(Text(s, 3, 23, length + 1), message + " ");
    EXPECT_TRUE(RunHasAttr(s, 3, 23, length, kYellow));
    // The menu comes after the pause, on a cleared window.
    EXPECT_EQ(Text(3, 23, length), std::string(message.size(), ' '));
    EXPECT_EQ(Text(31, 9, 2), "F1");
  }
}

TEST_F(ProgrammingDataTest, NoTestChannelFileForAnEmptyTable) {
  host.Extended(scan::F5);
  host.Extended(scan::F4);
  Run();
  EXPECT_TRUE(Delays().empty());
}

// A channel whose frequency has no synthesizer setting gets 0, 0, 0 and is
// named on row 19 for 2 s: the first one, transmit before receive.
TEST_F(ProgrammingDataTest, ChannelWithoutASetting) {
  struct Case {
    const char* why;
    std::vector<Channel> channels;
    const char* message;
  };
  const Case cases[] = {
      {"300 MHz transmit",
       {{0, "150.0", "150.0"}, {5, "300.0", "150.0"}},
       "Kanaal 5 TX: geen instelling voor 300.0000 MHz."},
      {"100 MHz transmit", {{0, "100.0", "0"}}, "Kanaal 0 TX: geen instelling voor 100.0000 MHz."},
      {"far-out receive before a later transmit",
       {{3, "150.0", "9000000000"}, {4, "300.0", "0"}},
       "Kanaal 3 RX: geen instelling voor 9000000000.0000 MHz."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    host.screensAtDelays.clear();
    host.delays.clear();
    SetChannels(c.channels);
    host.Extended(scan::F5);
    host.Extended(scan::F1);
    Run({"/S"});

    // The test-channel file is missing as well: its message comes first.
    ASSERT_EQ(Delays(), (std::vector<int>{2000, 2000, 1000}));
    const platform::VideoState& s = AtDelay(1);
    const int length = static_cast<int>(std::string(c.message).size());
    EXPECT_EQ(Text(s, 3, 22, length + 1), std::string(c.message) + " ");
    EXPECT_TRUE(RunHasAttr(s, 3, 22, length, kYellow));
    EXPECT_EQ(Text(s, 3, 23, 5), "FIle ");
    EXPECT_EQ(Text(AtDelay(0), 3, 22, length), std::string(static_cast<std::size_t>(length), ' '));
    EXPECT_EQ(ReadFile("KM3712.hex").size(), 92171u);
  }
}

TEST_F(ProgrammingDataTest, DamagedTestChannelFile) {
  std::vector<std::uint8_t> damaged = ListBytes({{"150.0", "150.0"}, {"151.0", "151.0"}});
  damaged.resize(damaged.size() - 1);
  WriteFile("VHF2TEST.KM3", damaged);
  CopyFixture("UHFTEST.KM3");
  SetChannels({{0, "150.0", "450.0"}});
  host.Extended(scan::F5);
  host.Extended(scan::F4);
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted) << "the program goes on";

  ASSERT_EQ(Delays(), std::vector<int>{2000});
  EXPECT_EQ(Text(AtDelay(0), 3, 23, 31), "FIle VHF2TEST.KM3 is ongeldig. ");
  EXPECT_EQ(Text(21, 21, 15), "Maak keuze uit ");
}

TEST_F(ProgrammingDataTest, MissingReceiveFileAfterAGoodTransmitFile) {
  CopyFixture("VHF1TEST.KM3");
  SetChannels({{0, "70.0", "450.0"}});
  host.Extended(scan::F5);
  host.Extended(scan::F4);
  Run();
  ASSERT_EQ(Delays(), std::vector<int>{2000});
  EXPECT_EQ(Text(AtDelay(0), 3, 23, 37), "FIle UHFTEST.KM3 is niet beschikbaar.");
}

// However long a test-channel file is, its first 128 pairs are used and the
// rest is not read.
TEST_F(ProgrammingDataTest, LongTestChannelFileGivesItsFirst128Pairs) {
  const std::vector<std::uint8_t> pair = ListBytes({{"150.0", "150.0"}});
  std::vector<std::uint8_t> bytes;
  for (int t = 0; t < 70000; ++t) bytes.insert(bytes.end(), pair.begin(), pair.end());
  WriteFile("VHF2TEST.KM3", bytes);
  SetChannels({{0, "150.0", "150.0"}});
  host.Extended(scan::F5);
  host.Extended(scan::F4);
  Run();
  EXPECT_TRUE(Delays().empty()) << "no message";
  const std::vector<std::uint8_t> tx = {0x0C, 0x04, 0x08, 0x00, 0x01, 0x0D, 0x07, 0x00};
  const std::vector<std::uint8_t> rx = {0x02, 0x00, 0x0A, 0x01, 0x04, 0x01, 0x02, 0x0C};
  EXPECT_EQ(std::vector<std::uint8_t>(EpromImage.begin() + 0x13F8, EpromImage.begin() + 0x1400),
            tx);
  EXPECT_EQ(std::vector<std::uint8_t>(EpromImage.begin() + 0x17F8, EpromImage.begin() + 0x1800),
            rx);
  EXPECT_EQ(std::count(EpromImage.begin() + 0x1800, EpromImage.end(), 0xFF), 0x6800);
}

// A list across the four bands with its test-channel files gives the HEX
// file checked in beside them, byte for byte. UHFTEST.KM3 holds 130 pairs,
// of which the first 128 are used.
TEST_F(ProgrammingDataTest, GoldenFourBands) {
  for (const char* name : {"VHF1TEST.KM3", "VHF2TEST.KM3", "UHFTEST.KM3"}) CopyFixture(name);
  const std::vector<std::uint8_t> list = FixtureBytes("four_bands.km3");
  ASSERT_EQ(list.size(), 1536u);
  host.beforeNextKey = [list] {
    for (int n = 0; n < ChannelCount; ++n) {
      TxFreq[n] = Real6::FromBytes(&list[12 * n]);
      RxFreq[n] = Real6::FromBytes(&list[12 * n + 6]);
    }
  };
  host.Extended(scan::F5);
  host.Extended(scan::F1);
  Run();

  const std::vector<std::uint8_t> golden = FixtureBytes("four_bands.hex");
  ASSERT_EQ(golden.size(), 92171u);
  EXPECT_TRUE(ReadFile("KM3712.hex") == golden);
  // Channel 64 transmits on 300 MHz, which has no setting.
  ASSERT_EQ(Delays(), (std::vector<int>{2000, 1000}));
  EXPECT_EQ(Text(AtDelay(0), 3, 22, 49), "Kanaal 64 TX: geen instelling voor 300.0000 MHz. ");
}

// The old KM3712.hex stays as it was whenever the new one cannot be written,
// no temporary file stays behind, and a key leads back to the main menu.
class HexFileFailureTest : public ProgrammingDataTest {
 protected:
  void ExpectFailureOnRow(int windowRow) {
    const std::string message = "KM3712.hex kan niet worden geschreven. - Druk een toets";
    EXPECT_EQ(Text(2, kTop - 1 + windowRow, 56), message + " ") << Dump();
    EXPECT_TRUE(RunHasAttr(2, kTop - 1 + windowRow, 55, kYellow));
    EXPECT_EQ(Text(2, kTop - 1 + windowRow + 1, 18), std::string(18, ' '))
        << "no \"Overgedragen . . .\"";
  }

  void ExpectBackInTheMainMenu() {
    host.Extended(scan::F5);
    host.Extended(scan::F1);
    host.Key('x');
    ProgramResult result = Run();
    ASSERT_TRUE(result.keysExhausted);
    EXPECT_EQ(Text(21, 21, 15), "Maak keuze uit ") << Dump();
  }
};

TEST_F(HexFileFailureTest, ReadOnlyHexFileIsNotReplaced) {
  WriteFile("KM3712.hex", {'o', 'l', 'd'});
  fs::permissions(workDir / "KM3712.hex", fs::perms::owner_read | fs::perms::group_read);
  host.Extended(scan::F5);
  host.Extended(scan::F1);
  ProgramResult result = Run();
  ASSERT_TRUE(result.keysExhausted) << "waits for a key";

  ExpectFailureOnRow(3);
  EXPECT_EQ(Text(2, 5, 20), " KM3712.HEX aanmaken");
  EXPECT_EQ(ReadFile("KM3712.hex"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(Files(), std::set<std::string>{"KM3712.hex"});
  EXPECT_TRUE(Delays().empty());
  ExpectBackInTheMainMenu();
}

TEST_F(HexFileFailureTest, DirectoryInTheWay) {
  fs::create_directory(workDir / "KM3712.hex");
  host.Extended(scan::F5);
  host.Extended(scan::F1);
  Run();

  // Refused before the first record, as a read-only file is.
  ExpectFailureOnRow(3);
  EXPECT_TRUE(fs::is_directory(workDir / "KM3712.hex"));
  EXPECT_EQ(Files(), std::set<std::string>{"KM3712.hex"});
  ExpectBackInTheMainMenu();
}

// A program killed half-way through the records leaves the old file and no
// visible temporary file; where the file system gives no unnamed file, the
// hidden one it leaves names the dead process, and the next start removes it.
int hexWrites = 0;
bool KillAtTenthWrite(SaveStep step) {
  if (step == SaveStep::Write && ++hexWrites == 10) std::raise(SIGKILL);
  return true;
}
bool NamedAndKillAtTenthWrite(SaveStep step) {
  return step != SaveStep::CreateUnnamed && KillAtTenthWrite(step);
}

TEST_F(HexFileFailureTest, KilledWhileWritingLeavesNoTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "fast");
  WriteFile("KM3712.hex", {'o', 'l', 'd'});
  for (bool (*hook)(SaveStep) : {KillAtTenthWrite, NamedAndKillAtTenthWrite}) {
    host.Extended(scan::F5);
    host.Extended(scan::F1);
    hexWrites = 0;
    ScreenSaveSteps = hook;
    EXPECT_EXIT(Run(), ::testing::KilledBySignal(SIGKILL), "");
    ScreenSaveSteps = nullptr;
    EXPECT_EQ(ReadFile("KM3712.hex"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    for (const std::string& name : Files())
      EXPECT_TRUE(name == "KM3712.hex" || name.front() == '.') << name;
  }
  EXPECT_EQ(Files().size(), 2u) << "the named temporary file";
  // The next start takes it once it has been left alone for minutes.
  for (const std::string& name : Files())
    fs::last_write_time(workDir / name,
                        fs::last_write_time(workDir / name) - std::chrono::minutes(10));
  host.Key('x');
  Run();
  EXPECT_EQ(Files(), std::set<std::string>{"KM3712.hex"});
}

TEST_F(HexFileFailureTest, FileSystemFullHalfway) {
  WriteFile("KM3712.hex", {'o', 'l', 'd'});
  {
    FileSizeLimit limit(20000);
    host.Extended(scan::F5);
    host.Extended(scan::F1);
    Run();
  }
  const std::string dots = Text(2, 6, 77);
  const std::size_t written = dots.find_first_not_of('.');
  EXPECT_GT(written, 0u) << Dump();
  EXPECT_LT(written, 77u);
  ExpectFailureOnRow(4);
  EXPECT_EQ(ReadFile("KM3712.hex"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(Files(), std::set<std::string>{"KM3712.hex"});
}

// A directory without write permission is read-only, even to a superuser,
// as a list file's directory is.
TEST_F(HexFileFailureTest, ReadOnlyDirectory) {
  fs::permissions(workDir, fs::perms::owner_read | fs::perms::owner_exec);
  host.Extended(scan::F5);
  host.Extended(scan::F1);
  Run();
  ExpectFailureOnRow(3);
  EXPECT_EQ(Files(), std::set<std::string>{});
}

// With the port unavailable, F2 and F3 say so below the title, wait for a
// key and offer the output menu again, without building the image anew.
TEST_F(ProgrammingDataTest, ProgrammerPortUnavailable) {
  struct Case {
    std::uint8_t key;
    const char* title;
  };
  for (const Case& c : {Case{scan::F2, "DATAIO 201"}, Case{scan::F3, "DATAIO series 22"}}) {
    SCOPED_TRACE(c.title);
    host.screensAtDelays.clear();
    host.delays.clear();
    SetChannels({{0, "450.0", "0"}});  // UHFTEST.KM3 is missing: one pause per image
    host.Extended(scan::F5);
    host.Extended(c.key);
    ProgramResult result = Run({"--serial=/dev/km3712-no-such-port"});
    ASSERT_TRUE(result.keysExhausted);

    const std::string message =
        "Seriele poort /dev/km3712-no-such-port is niet beschikbaar. - Druk een toets";
    EXPECT_EQ(Text(3, 5, static_cast<int>(std::string(c.title).size())), c.title) << Dump();
    EXPECT_EQ(Text(2, 6, 76), message);
    EXPECT_TRUE(RunHasAttr(2, 6, 76, kYellow));
    EXPECT_EQ(Text(2, 7, 18), std::string(18, ' '));

    SetChannels({{0, "450.0", "0"}});
    host.Extended(scan::F5);
    host.Extended(c.key);
    host.Extended(scan::F6);  // the key that ends the message, an extended one
    Run({"--serial=/dev/km3712-no-such-port"});
    EXPECT_EQ(Text(31, 9, 2), "F1") << "the output menu again\n" << Dump();
    EXPECT_EQ(Text(2, 6, 20), std::string(20, ' '));
    EXPECT_EQ(Delays(), (std::vector<int>{2000, 2000})) << "one image per F5";

    host.Extended(scan::F5);
    host.Extended(c.key);
    host.Key(13);
    host.Extended(scan::F4);
    Run({"--serial=/dev/km3712-no-such-port"});
    EXPECT_EQ(Text(21, 21, 15), "Maak keuze uit ") << Dump();
    EXPECT_EQ(Files(), std::set<std::string>{});
  }
}

}  // namespace
