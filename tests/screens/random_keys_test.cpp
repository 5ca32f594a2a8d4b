// The whole program under seeded streams of random keys. Bursts of keys,
// weighted towards the keys the screens use, alternate with a way home: a
// fixed round of keys that must bring every screen back to the main menu
// within a bounded number of keys. Throughout, the program must not crash,
// stall, poll for a key without ever reading it, or write a file outside its
// working directory, and each run must end through F7, Ctrl+C or a
// documented run-time error.
//
// A failure names its seed. KM3712_RANDOM_SEED=N runs that seed alone, and
// KM3712_RANDOM_KEYS=K gives it K keys instead of the default.
#include <cxxabi.h>
#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "console/toolkit.h"
#include "core/freq/real6.h"
#include "platform/printer.h"
#include "platform/program_end.h"
#include "platform/serial_device.h"
#include "platform/video.h"
#include "recording_printer.h"
#include "screen_fixture.h"
#include "simulated_uart.h"

namespace fs = std::filesystem;
using platform::Video;

namespace {

constexpr std::uint64_t kSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr long kKeysPerSeed = 25000;
// From the end of a burst to the main menu.
constexpr int kWayHomeLimit = 100;
// Virtual time between two key requests: the longest wait the program has
// (a whole transfer to a programmer) takes under two minutes.
constexpr std::int64_t kStallUs = 300LL * 1000 * 1000;
// Key polls in a row that find a key waiting and never read it.
constexpr long kBusyPollLimit = 200000;

// The round of the way home: End leaves the entry screen; Esc empties a
// typed line and ends the loaded-list pages; "1" and Enter answer the
// step-size question and end a name; N answers the overwrite question; F4
// leaves the output menu; Enter ends the print fields and confirms them. The
// second Enter keeps the round from falling into step with the print
// dialogue, whose question would otherwise always read the 0 of End.
const std::vector<std::vector<std::uint8_t>> kWayHome = {
    {0, scan::End}, {27}, {'1'}, {13}, {'N'}, {0, scan::F4}, {13}, {13},
};

enum class Screen {
  MainMenu,
  Entry,
  BandHelp,
  StepSize,
  LoadList,
  LoadedList,
  Save,
  OutputMenu,
  Transfer,
  Print,
  Other,
  Count
};

constexpr const char* kScreenNames[] = {
    "main menu",     "entry screen",      "band help",   "step size",
    "load: listing", "load: loaded list", "save screen", "output menu",
    "transfer",      "print screen",      "other",
};

// What is on the screen, by the titles and prompts each screen writes.
Screen ScreenShown(const std::array<std::uint8_t, platform::kVideoBytes>& mainMenu) {
  // The legend first, which only the main menu shows; then every cell but
  // the blanks, which keep whatever colour the window was last cleared in.
  bool menu = true;
  for (int x = 20; x < 45 && menu; ++x) {
    const int i = platform::VideoState::Index(x, 20);
    menu = Video.memory[i] == mainMenu[i];
  }
  for (int y = 0; y < platform::kRows && menu; ++y)
    for (int x = 0; x < platform::kColumns - 1 && menu; ++x) {  // column 80 lies outside the menu
      const int i = platform::VideoState::Index(x, y);
      menu = Video.memory[i] == mainMenu[i] &&
             (mainMenu[i] == ' ' || Video.memory[i + 1] == mainMenu[i + 1]);
    }
  if (menu) return Screen::MainMenu;
  const auto rowHas = [](int row, std::string_view text) {
    char line[platform::kColumns];
    for (int x = 0; x < platform::kColumns; ++x)
      line[x] = static_cast<char>(Video.memory[platform::VideoState::Index(x, row - 1)]);
    return std::string_view(line, sizeof line).find(text) != std::string_view::npos;
  };
  if (rowHas(11, "Stapgrootte")) return Screen::StepSize;
  if (rowHas(8, "Helpscherm")) return Screen::BandHelp;
  if (rowHas(2, "Invoer frequenties")) return Screen::Entry;
  if (rowHas(2, "Overzicht van KM3712 files")) return Screen::LoadList;
  if (rowHas(2, "Momenteel geladen")) return Screen::LoadedList;
  if (rowHas(2, "Submenu - save in filename")) return Screen::Save;
  if (rowHas(2, "Printen van gegevens op papier")) return Screen::Print;
  if (rowHas(18, "Maak uw keuze uit")) return Screen::OutputMenu;
  if (rowHas(5, "KM3712.HEX aanmaken") || rowHas(5, "DATAIO")) return Screen::Transfer;
  return Screen::Other;
}

// The key stream, by relative weights (roughly per ten thousand keys). The
// generator's own arithmetic keeps a seed's stream the same with every
// standard library.
class KeyStream {
 public:
  explicit KeyStream(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t Below(std::uint64_t n) { return rng_() % n; }
  bool OneIn(std::uint64_t n) { return Below(n) == 0; }

  // One keystroke, or a short typed token, as DOS key bytes.
  std::vector<std::uint8_t> Next() {
    struct Choice {
      int weight;
      int kind;
      std::uint8_t value;
    };
    enum { Char, Ext, Digit, Letter, LetterSlash, AnyByte, AnyExt, Token, Break };
    static constexpr Choice kChoices[] = {
        {150, Ext, scan::F1},  {150, Ext, scan::F2},   {150, Ext, scan::F3},
        {150, Ext, scan::F4},  {150, Ext, scan::F5},   {150, Ext, scan::F6},
        {12, Ext, scan::F7},   {20, Ext, scan::F8},    {20, Ext, 67},
        {20, Ext, 68},         {30, Ext, scan::Home},  {100, Ext, scan::Up},
        {40, Ext, scan::PgUp}, {100, Ext, scan::Left}, {100, Ext, scan::Right},
        {250, Ext, scan::End}, {100, Ext, scan::Down}, {40, Ext, scan::PgDn},
        {20, Ext, scan::Ins},  {60, Ext, scan::Del},   {60, AnyExt, 0},
        {2400, Digit, 0},      {500, Char, '.'},       {900, Char, 13},
        {300, Char, 27},       {250, Char, '+'},       {250, Char, '-'},
        {250, Char, '='},      {150, Char, 8},         {50, Char, 127},
        {100, Char, 'J'},      {100, Char, 'N'},       {50, Char, 'j'},
        {50, Char, 'n'},       {700, Letter, 0},       {100, Char, ' '},
        {30, LetterSlash, 0},  {500, AnyByte, 0},      {400, Token, 0},
        {2, Break, 0},
    };
    static constexpr const char* kTokens[] = {
        "A\r",        "a\r",          "B\r",        "C\r",       "D\r",        "E\r",
        "1\r",        "four_bands\r", "HERSTEL1\r", "uhftest\r", "Vhf1test\r", "VHF2TEST\r",
        "test.km3\r", "A:UHFTEST\r",  "12.5\r",     "25 kHz\r",  "146.5\r",    "150.0125\r",
        "440\r",      "68.0000\r",    "1e38\r",     "-12.5\r",   "0\r",        "   \r",
        "RADIO\r",    "12M\r",
    };
    int total = 0;
    for (const Choice& c : kChoices) total += c.weight;
    int pick = static_cast<int>(Below(static_cast<std::uint64_t>(total)));
    const Choice* choice = kChoices;
    while (pick >= choice->weight) pick -= (choice++)->weight;
    switch (choice->kind) {
      case Char:
        return {choice->value};
      case Ext:
        return {0, choice->value};
      case Digit:
        return {static_cast<std::uint8_t>('0' + Below(10))};
      case Letter:
        return {RandomLetter()};
      case LetterSlash:
        // A slash only ever follows a letter, so that no typed name can begin
        // with one: a name may hold a directory part, but never an absolute path.
        return {RandomLetter(), '/'};
      case AnyByte: {
        // Every byte but 0 (the start of an extended key), 3 (Ctrl+C) and
        // the slash (see above).
        std::uint8_t b;
        do b = static_cast<std::uint8_t>(1 + Below(255));
        while (b == 3 || b == '/');
        return {b};
      }
      case AnyExt:
        return {0, static_cast<std::uint8_t>(1 + Below(255))};
      case Token: {
        const std::string_view token = kTokens[Below(std::size(kTokens))];
        return {token.begin(), token.end()};
      }
      default:
        return {3};
    }
  }

 private:
  std::uint8_t RandomLetter() {
    const std::uint8_t letter = static_cast<std::uint8_t>('A' + Below(26));
    return OneIn(2) ? letter : static_cast<std::uint8_t>(letter + 32);
  }

  std::mt19937_64 rng_;
};

// A programmer at the far end that behaves differently at every transfer:
// missing, silent, failing part of the way, or taking the whole image.
class RandomUart : public SimulatedUart {
 public:
  RandomUart(platform::HeadlessHost& host, KeyStream& dice) : SimulatedUart(host), dice_(dice) {}

  bool Open(const std::string& name) override {
    sent.clear();
    sentAtUs.clear();
    leftAtUs.clear();
    readsAfterBytes.clear();
    readsAtUs.clear();
    probes = 0;
    available = true;
    ctsDrops.clear();
    answerAfterProbes = 1 + static_cast<int>(dice_.Below(3));
    failAtByte = kNever;
    // A whole transfer is costly to simulate, and the tests of the link
    // cover it: a few in a hundred go through.
    const std::uint64_t script = dice_.Below(100);
    if (script < 10) {
      available = false;
    } else if (script < 20) {
      answerAfterProbes = 0;  // a model 201 that never answers
    } else if (script < 58) {
      ctsDrops = {{static_cast<std::size_t>(dice_.Below(4000)), kForever}};
    } else if (script < 97) {
      failAtByte = static_cast<std::size_t>(dice_.Below(4000));
    } else if (script < 98) {
      ctsDrops = {{static_cast<std::size_t>(dice_.Below(2000)), 2000000}};  // two seconds, then on
    }
    return SimulatedUart::Open(name);
  }

 private:
  KeyStream& dice_;
};

// A printer that is ready or not, and fails part of the way now and then.
class RandomPrinter : public RecordingPrinter {
 public:
  explicit RandomPrinter(KeyStream& dice) : dice_(dice) {}

  bool Ready() override {
    ready = !dice_.OneIn(4);
    return RecordingPrinter::Ready();
  }

  bool Print(std::string_view bytes) override {
    jobs.clear();
    cancelled.clear();
    failAfter.reset();
    if (dice_.OneIn(5)) failAfter = dice_.Below(bytes.size() + 1);
    ++printouts;
    return RecordingPrinter::Print(bytes);
  }

  int printouts = 0;

 private:
  KeyStream& dice_;
};

struct Figures {
  long keys = 0;      // keystrokes generated
  long keyBytes = 0;  // key bytes the program read
  long homeKeys = 0;  // keystrokes of the ways home
  int bursts = 0;
  int runs = 0;
  int maxWayHome = 0;
  std::map<std::string, int> ends;
  std::array<int, static_cast<int>(Screen::Count)> screens{};
};

// The headless host with a key source that never runs dry: a burst of
// random keys, then the way home, then the next burst, until the seed's
// keys are spent. Anything that breaks the rules above stops the run.
class RandomKeyHost : public platform::HeadlessHost {
 public:
  RandomKeyHost(KeyStream& dice, long budget,
                const std::array<std::uint8_t, platform::kVideoBytes>& menu)
      : dice_(dice), budget_(budget), menu_(menu) {}

  // False when the seed's keys are spent.
  bool BeginRun() {
    if (budget_ <= 0) {
      done_ = true;
      return false;
    }
    keys.clear();
    stop = platform::StopRequest::None;
    lastScreen_ = Screen::Other;
    lastRequestUs_ = nowUs;
    busyPolls_ = 0;
    StartBurst();
    return true;
  }

  bool KeyWaiting() override {
    Supply(false);
    const bool waiting = HeadlessHost::KeyWaiting();
    if (waiting && ++busyPolls_ > kBusyPollLimit)
      Fail("polls a waiting key " + std::to_string(kBusyPollLimit) + " times without reading it");
    return waiting;
  }

  std::uint8_t ReadKeyByte() override {
    Supply(true);
    busyPolls_ = 0;
    const std::uint8_t key = HeadlessHost::ReadKeyByte();
    ++figures.keyBytes;
    recent_.push_back(key);
    if (recent_.size() > 64) recent_.pop_front();
    return key;
  }

  void Delay(int ms) override {
    HeadlessHost::Delay(ms);
    CheckStall();
  }

  void Sleep(int microseconds) override {
    HeadlessHost::Sleep(microseconds);
    CheckStall();
  }

  bool Done() const { return done_; }

  // Where the stream stood, the last key bytes read and the screen.
  std::string Recent() const {
    std::ostringstream report;
    report << "burst " << figures.bursts << ", "
           << (homing_ ? "on the way home" : "within the burst") << ", key byte "
           << figures.keyBytes << "; the last key bytes read:";
    for (std::uint8_t b : recent_) report << ' ' << static_cast<int>(b);
    report << '\n';
    for (int row = 1; row <= platform::kRows; ++row) {
      std::string line;
      for (int x = 0; x < platform::kColumns; ++x) {
        const std::uint8_t c = Video.Char(x, row - 1);
        line.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : c == 0 ? ' ' : '#');
      }
      report << line << "|\n";
    }
    return report.str();
  }
  const std::string& Failure() const { return failure_; }

  Figures figures;

 private:
  void StartBurst() {
    if (budget_ <= 0) {
      done_ = true;
      throw platform::KeysExhausted{};
    }
    ++figures.bursts;
    long length = 1 + static_cast<long>(dice_.Below(300));
    if (length > budget_) length = budget_;
    for (long i = 0; i < length; ++i)
      for (std::uint8_t b : dice_.Next()) keys.push_back(b);
    budget_ -= length;
    figures.keys += length;
    homing_ = false;
  }

  void Supply(bool blocking) {
    if (!failure_.empty()) throw platform::KeysExhausted{};
    lastRequestUs_ = nowUs;
    // A poll with a key waiting is followed by its read.
    if (!blocking && !keys.empty()) return;
    const Screen shown = ScreenShown(menu_);
    if (shown != lastScreen_) {
      ++figures.screens[static_cast<int>(shown)];
      lastScreen_ = shown;
    }
    if (!keys.empty()) return;
    if (!homing_) {
      homing_ = true;
      wayHome_ = 0;
    }
    if (blocking && shown == Screen::MainMenu) {
      if (ScreenStackDepth() != 0)
        Fail("the main menu with " + std::to_string(ScreenStackDepth()) + " saved screens left");
      if (wayHome_ > figures.maxWayHome) figures.maxWayHome = wayHome_;
      StartBurst();
      return;
    }
    if (wayHome_ >= kWayHomeLimit)
      Fail("no way home to the main menu in " + std::to_string(kWayHomeLimit) + " keys");
    for (std::uint8_t b : kWayHome[static_cast<std::size_t>(wayHome_) % kWayHome.size()])
      keys.push_back(b);
    ++wayHome_;
    ++figures.homeKeys;
  }

  void CheckStall() {
    if (failure_.empty() && nowUs - lastRequestUs_ > kStallUs)
      Fail("stalled for " + std::to_string((nowUs - lastRequestUs_) / 1000000) +
           " virtual seconds without asking for a key");
    if (!failure_.empty()) throw platform::KeysExhausted{};
  }

  [[noreturn]] void Fail(const std::string& what) {
    failure_ = what + "\n" + Recent();
    throw platform::KeysExhausted{};
  }

  KeyStream& dice_;
  long budget_;
  const std::array<std::uint8_t, platform::kVideoBytes>& menu_;
  bool homing_ = false;
  int wayHome_ = 0;
  long busyPolls_ = 0;
  std::int64_t lastRequestUs_ = 0;
  Screen lastScreen_ = Screen::Other;
  std::deque<std::uint8_t> recent_;
  bool done_ = false;
  std::string failure_;
};

std::vector<std::uint8_t> Bytes(std::initializer_list<Real6> values) {
  std::vector<std::uint8_t> bytes;
  for (const Real6& v : values) bytes.insert(bytes.end(), v.bytes.begin(), v.bytes.end());
  return bytes;
}

Real6 Raw(std::array<std::uint8_t, 6> six) { return Real6::FromBytes(six.data()); }

// Every regular file and directory below a directory, with size and time.
std::map<std::string, std::string> Snapshot(const fs::path& dir, const fs::path& skip) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    entries[it->path().string()] = std::to_string(st.st_size) + "/" +
                                   std::to_string(st.st_mtim.tv_sec) + "." +
                                   std::to_string(st.st_mtim.tv_nsec);
  }
  return entries;
}

// Names in the root directory that this program could have written there.
std::set<std::string> ProgramFilesInRoot() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/", ec)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.ends_with(".km3") || name.starts_with("km3712.hex"))
      names.insert(entry.path().string());
  }
  return names;
}

std::vector<std::uint64_t> SeedsToRun() {
  if (const char* seed = std::getenv("KM3712_RANDOM_SEED"))
    return {std::strtoull(seed, nullptr, 10)};
  return {std::begin(kSeeds), std::end(kSeeds)};
}

long KeysPerSeed() {
  if (const char* keys = std::getenv("KM3712_RANDOM_KEYS")) return std::strtol(keys, nullptr, 10);
  return kKeysPerSeed;
}

class RandomKeysTest : public ScreenTest, public ::testing::WithParamInterface<std::uint64_t> {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The program runs one level down, so that its parent can be watched.
    runDir_ = workDir / "run";
    fs::create_directory(runDir_);
    fs::current_path(runDir_);

    // The main menu as it stands waiting for its first key.
    ProgramResult first = Run();
    ASSERT_TRUE(first.keysExhausted);
    menu_ = Video.memory;
  }

  void TearDown() override {
    platform::SetSerialDevice(nullptr);
    platform::SetPrinterForTests(nullptr);
    platform::SetHost(&host);
    ScreenTest::TearDown();
  }

  void PutFiles(std::uint64_t seed) {
    const fs::path fixtures = KM_FIXTURE_DIR;
    for (const char* name : {"four_bands.km3", "VHF1TEST.KM3", "VHF2TEST.KM3", "UHFTEST.KM3"})
      fs::copy_file(fixtures / name, runDir_ / name);
    fs::copy_file(fixtures / "four_bands.km3", runDir_ / "A.km3");
    fs::copy_file(fixtures / "four_bands.km3", runDir_ / "1.km3");
    Put("B.km3", std::vector<std::uint8_t>(18, 0x81));  // a pair and a half
    Put("C.km3", {});
    // Values only a file can bring: the largest real, a negative one, one
    // too small to show, one whose divider is out of range, a transmit
    // frequency without an offset rule.
    Put("D.km3",
        Bytes({Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
               Raw({0x01, 0, 0, 0, 0, 0}), ParseFreq("2000000000"), ParseFreq("300"),
               ParseFreq("-150.0125"), ParseFreq("100"), ParseFreq("439.99999")}));
    Put("E.km3", std::vector<std::uint8_t>(12 * 129, 0));  // one pair too many
    Put("lower.km3", Bytes({ParseFreq("146.5"), ParseFreq("146.5")}));
    // Each seed finds the test-channel files whole, one missing or one damaged.
    if (seed % 3 == 1) fs::remove(runDir_ / "UHFTEST.KM3");
    if (seed % 3 == 2) Put("VHF2TEST.KM3", std::vector<std::uint8_t>(30, 0x88));
  }

  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(runDir_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  static std::vector<std::string> Args(KeyStream& dice) {
    std::vector<std::string> args = {"--serial=/dev/km3712-simulated"};
    if (dice.OneIn(4)) args.push_back("/S");
    if (dice.OneIn(4)) args.push_back("/o");
    return args;
  }

  // Which documented way a run ended, or empty when it was none of them.
  static std::string EndOf(const ProgramResult& result) {
    if (result.exitCode == 0 && result.trailer == "Einde programma\n") return "F7";
    if (result.exitCode == 255 && result.cause == platform::StopRequest::Break) return "Ctrl+C";
    for (int code : {100, 106, 200, 205, 207}) {
      char prefix[32];
      std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", code);
      if (result.exitCode == code && result.trailer.starts_with(prefix))
        return "run-time error " + std::to_string(code);
    }
    return {};
  }

  fs::path runDir_;
  std::array<std::uint8_t, platform::kVideoBytes> menu_{};
};

TEST_P(RandomKeysTest, EveryScreenFindsItsWayHome) {
  const std::uint64_t seed = GetParam();
  SCOPED_TRACE("seed " + std::to_string(seed) +
               " (replay with KM3712_RANDOM_SEED=" + std::to_string(seed) + ")");
  PutFiles(seed);
  const auto outsideBefore = Snapshot(workDir, runDir_);
  const auto rootBefore = ProgramFilesInRoot();

  KeyStream dice(seed);
  RandomKeyHost keys(dice, KeysPerSeed(), menu_);
  RandomUart uart(keys, dice);
  RandomPrinter printer(dice);
  platform::SetSerialDevice(&uart);
  platform::SetPrinterForTests(&printer);
  platform::SetHost(&keys);

  while (!keys.Done()) {
    keys.colour = !dice.OneIn(8);
    const std::vector<std::string> args = Args(dice);
    if (!keys.BeginRun()) break;
    ++keys.figures.runs;
    ProgramResult result;
    try {
      result = Run(args);
    } catch (...) {
      const std::type_info* type = abi::__cxa_current_exception_type();
      FAIL() << "run " << keys.figures.runs
             << ": an exception went past the program's end: " << (type ? type->name() : "unknown")
             << "\n"
             << keys.Recent();
    }
    ASSERT_TRUE(keys.Failure().empty()) << "run " << keys.figures.runs << ": " << keys.Failure();
    ASSERT_EQ(keys.shutdowns, keys.figures.runs) << "the terminal was not given back";
    if (result.keysExhausted) {
      ASSERT_TRUE(keys.Done()) << "the keys ran out inside the program";
      break;
    }
    const std::string end = EndOf(result);
    ASSERT_NE(end, "") << "run " << keys.figures.runs << " ended with exit code " << result.exitCode
                       << " and \"" << result.trailer << "\"";
    ++keys.figures.ends[end];
    ASSERT_EQ(Snapshot(workDir, runDir_), outsideBefore) << "a file outside the directory changed";
  }
  EXPECT_EQ(Snapshot(workDir, runDir_), outsideBefore) << "a file outside the directory changed";
  EXPECT_EQ(ProgramFilesInRoot(), rootBefore) << "a file appeared in the root directory";

  const Figures& f = keys.figures;
  std::ostringstream figures;
  figures << "seed " << seed << ": " << f.keys << " keys (" << f.keyBytes << " key bytes read), "
          << f.bursts << " bursts, " << f.homeKeys << " keys on the ways home (at most "
          << f.maxWayHome << "), " << f.runs << " runs, " << uart.opens << " transfers, "
          << printer.readyChecks << " printer checks, " << printer.printouts << " printouts, ends:";
  for (const auto& [end, count] : f.ends) figures << ' ' << end << " " << count;
  figures << "\n  screens:";
  for (int s = 0; s < static_cast<int>(Screen::Count); ++s)
    figures << ' ' << kScreenNames[s] << " " << f.screens[static_cast<std::size_t>(s)] << ',';
  std::printf("%s\n", figures.str().c_str());
  RecordProperty("figures", figures.str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeysTest, ::testing::ValuesIn(SeedsToRun()),
                         [](const ::testing::TestParamInfo<std::uint64_t>& seedInfo) {
                           return "Seed" + std::to_string(seedInfo.param);
                         });

}  // namespace
