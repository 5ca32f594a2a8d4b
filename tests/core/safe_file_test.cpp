#include "core/files/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/files/dos_names.h"
#include "scratch_directory.h"

namespace fs = std::filesystem;

namespace {

bool NoUnnamedFile(SaveStep step) { return step != SaveStep::CreateUnnamed; }
bool NoLink(SaveStep step) { return step != SaveStep::Link; }
int writesBeforeKill = 0;
bool KillAtSecondWrite(SaveStep step) {
  if (step == SaveStep::Write && ++writesBeforeKill == 2) std::raise(SIGKILL);
  return true;
}
bool NamedAndKillAtSecondWrite(SaveStep step) {
  return NoUnnamedFile(step) && KillAtSecondWrite(step);
}

std::string HostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override { writesBeforeKill = 0; }

  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::set<std::string> Entries() const { return scratch_.Entries(); }
  // Left alone for ten minutes, long enough for the clean-up to take it.
  void Age(const std::string& name) const {
    fs::last_write_time(dir_ / name, fs::last_write_time(dir_ / name) - std::chrono::minutes(10));
  }

  ScratchDirectory scratch_{"km3712-safe"};
  const fs::path& dir_ = scratch_.path();
};

}  // namespace

// A file written piece by piece, through an unnamed temporary file, through
// a named one, or copied into a named one when the unnamed one cannot be
// linked: the same contents, the old permissions, nothing else left.
TEST_F(SafeFileTest, WrittenInPiecesEveryWay) {
  const struct {
    const char* name;
    bool (*hook)(SaveStep);
  } cases[] = {{"unnamed", nullptr}, {"named", NoUnnamedFile}, {"copied", NoLink}};
  for (const auto& c : cases) {
    Put("OUT.hex", "old");
    fs::permissions(dir_ / "OUT.hex", fs::perms(0640));
    SafeFile file(c.hook);
    ASSERT_TRUE(file.Open("OUT.hex")) << c.name;
    ASSERT_TRUE(file.Write("first,"));
    ASSERT_TRUE(file.Write(std::string(100000, 'x')));
    EXPECT_EQ(Get("OUT.hex"), "old") << "untouched until the commit";
    ASSERT_TRUE(file.Commit()) << c.name;
    EXPECT_EQ(Get("OUT.hex"), "first," + std::string(100000, 'x')) << c.name;
    EXPECT_EQ(fs::status(dir_ / "OUT.hex").permissions(), fs::perms(0640)) << c.name;
    EXPECT_EQ(Entries(), std::set<std::string>{"OUT.hex"}) << c.name;
  }
}

// A name the file system takes is written, however long: a temporary name
// that would not fit is cut, and a killed writer's one is still known as
// the program's for the clean-up.
TEST_F(SafeFileTest, LongestNamesEveryWay) {
  for (const std::size_t length : {240u, 255u}) {
    const std::string name(length, 'n');
    for (bool (*hook)(SaveStep) : {+[](SaveStep) { return true; }, NoUnnamedFile, NoLink}) {
      EXPECT_TRUE(WriteFileSafely(name, "new", 3, 0666, true, hook)) << length;
      EXPECT_EQ(Get(name), "new");
      EXPECT_EQ(Entries(), std::set<std::string>{name});
      fs::remove(dir_ / name);
    }
  }
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string name(255, 'n');
  EXPECT_EXIT(
      {
        SafeFile file(NamedAndKillAtSecondWrite);
        if (file.Open(name))
          for (;;) file.Write("record\r\n");
      },
      ::testing::KilledBySignal(SIGKILL), "");
  const std::set<std::string> left = Entries();
  ASSERT_EQ(left.size(), 1u);
  long pid = 0;
  std::string host;
  EXPECT_LE(left.begin()->size(), 255u);
  EXPECT_TRUE(ParseTemporaryName(*left.begin(), pid, host)) << *left.begin();
  Age(*left.begin());
  EXPECT_EQ(RemoveStaleTemporaries(dir_.string()), 1);
}

TEST_F(SafeFileTest, AbortAndDestructionKeepTheOldFile) {
  Put("OUT.hex", "old");
  for (bool (*hook)(SaveStep) : {+[](SaveStep) { return true; }, NoUnnamedFile}) {
    {
      SafeFile file(hook);
      ASSERT_TRUE(file.Open("OUT.hex"));
      ASSERT_TRUE(file.Write("new"));
    }
    SafeFile file(hook);
    ASSERT_TRUE(file.Open("OUT.hex"));
    ASSERT_TRUE(file.Write("new"));
    file.Abort();
    EXPECT_FALSE(file.Write("more"));
    EXPECT_FALSE(file.Commit());
  }
  EXPECT_EQ(Get("OUT.hex"), "old");
  EXPECT_EQ(Entries(), std::set<std::string>{"OUT.hex"});
}

TEST_F(SafeFileTest, NewFileGetsTheModeAskedLessTheUmask) {
  const mode_t old = umask(022);
  EXPECT_TRUE(WriteFileSafely("A", "a", 1));
  EXPECT_TRUE(WriteFileSafely("B", "b", 1, 0600));
  umask(old);
  EXPECT_EQ(fs::status(dir_ / "A").permissions(), fs::perms(0644));
  EXPECT_EQ(fs::status(dir_ / "B").permissions(), fs::perms(0600));
}

// A file that must be new is not written over, not even one that appears
// while it is written.
TEST_F(SafeFileTest, NewFileOnlyNeverReplaces) {
  Put("OLD", "old");
  EXPECT_FALSE(WriteFileSafely("OLD", "new", 3, 0666, false));
  for (bool (*hook)(SaveStep) : {+[](SaveStep) { return true; }, NoUnnamedFile}) {
    SafeFile file(hook);
    ASSERT_TRUE(file.Open("LATE", 0666, false));
    ASSERT_TRUE(file.Write("new"));
    Put("LATE", "late");
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Get("LATE"), "late");
    fs::remove(dir_ / "LATE");
  }
  EXPECT_TRUE(WriteFileSafely("NEW", "new", 3, 0666, false));
  EXPECT_EQ(Get("OLD"), "old");
  EXPECT_EQ(Get("NEW"), "new");
  EXPECT_EQ(Entries(), (std::set<std::string>{"NEW", "OLD"}));
}

// The names the program gives its temporary files, and names that only look
// like them.
TEST(TemporaryName, ParsesThePidAndTheHost) {
  const struct {
    const char* name;
    bool ours;
    long pid;
    const char* host;
  } cases[] = {
      {".KM3712.hex.km3712-1234@box.example~AbC123", true, 1234, "box.example"},
      {".TEST.km3.km3712-7@h-1~L12", true, 7, "h-1"},
      {".a.km3712-b.km3.km3712-42@x~L3", true, 42, "x"},
      {"KM3712.hex.km3712-1234@box~AbC123", false, 0, ""},  // not hidden
      {"KM3712.hex.AbC123", false, 0, ""},                  // an older program's
      {".TEST.km3.AbC123", false, 0, ""},
      {".TEST.km3.km3712-12x@box~A", false, 0, ""},
      {".TEST.km3.km3712-@box~A", false, 0, ""},
      {".TEST.km3.km3712-12@~A", false, 0, ""},
      {".TEST.km3.km3712-12@box~", false, 0, ""},
      {".TEST.km3.km3712-12@box", false, 0, ""},
      {".km3712-12@box~A", false, 0, ""},
      // A suffix the program never gives: a user's file that only looks alike.
      {".TEST.km3.km3712-12@box~bewaard", false, 0, ""},
      {".TEST.km3.km3712-12@box~AbC12", false, 0, ""},
      {".TEST.km3.km3712-12@box~AbC1234", false, 0, ""},
      {".TEST.km3.km3712-12@box~AbC12-", false, 0, ""},
      {".TEST.km3.km3712-12@box~L", false, 0, ""},
      {".TEST.km3.km3712-12@box~L12x", false, 0, ""},
  };
  for (const auto& c : cases) {
    long pid = 0;
    std::string host;
    EXPECT_EQ(ParseTemporaryName(c.name, pid, host), c.ours) << c.name;
    if (!c.ours) continue;
    EXPECT_EQ(pid, c.pid) << c.name;
    EXPECT_EQ(host, c.host) << c.name;
  }
}

// A program killed while it writes: the old file is whole; through an
// unnamed file nothing else is left, through a named one a hidden file that
// names the dead process, which the next start removes. Temporaries of live
// processes, of other machines and of older programs stay.
TEST_F(SafeFileTest, KilledWriterLeavesNothingThatStays) {
  GTEST_FLAG_SET(death_test_style, "fast");
  Put("OUT.hex", "old");
  const auto killedWriter = [](SaveStepCheck check) {
    SafeFile file(check);
    if (file.Open("OUT.hex"))
      for (;;) file.Write("record\r\n");
  };
  EXPECT_EXIT(killedWriter(KillAtSecondWrite), ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(Entries(), std::set<std::string>{"OUT.hex"});

  EXPECT_EXIT(killedWriter(NamedAndKillAtSecondWrite), ::testing::KilledBySignal(SIGKILL), "");
  std::set<std::string> left = Entries();
  ASSERT_EQ(left.size(), 2u);
  left.erase("OUT.hex");
  long pid = 0;
  std::string host;
  ASSERT_TRUE(ParseTemporaryName(*left.begin(), pid, host)) << *left.begin();
  EXPECT_NE(pid, getpid());
  EXPECT_EQ(Get("OUT.hex"), "old");

  const std::string live = ".A.km3712-" + std::to_string(getppid()) + "@" + HostName() + "~L1";
  const std::string remote = ".B.km3712-" + std::to_string(pid) + "@elsewhere.invalid~L1";
  Put(live, "");
  Put(remote, "");
  Put("OUT.hex.AbC123", "");
  for (const std::string& name : Entries()) Age(name);
  EXPECT_EQ(RemoveStaleTemporaries(), 1);
  EXPECT_EQ(Entries(), (std::set<std::string>{"OUT.hex", live, remote, "OUT.hex.AbC123"}));

  // The same through a folder index, which then no longer holds the name.
  const std::string stale = ".C.km3712-" + std::to_string(pid) + "@" + HostName() + "~L2";
  Put(stale, "");
  Age(stale);
  FolderIndex index;
  EXPECT_EQ(RemoveStaleTemporaries(".", index), 1);
  EXPECT_EQ(Entries(), (std::set<std::string>{"OUT.hex", live, remote, "OUT.hex.AbC123"}));
  const std::vector<std::string>* names = index.Names(".");
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(std::set<std::string>(names->begin(), names->end()), Entries());
}

// Stale is more than a name and a PID gone from here: a run in another PID
// namespace on the same host name holds the lock on the temporary it
// writes, a temporary just written or renamed is young, and a user's file
// that only looks like one has another suffix. Only the temporary of the
// exact pattern, unlocked and left alone for minutes, goes.
TEST_F(SafeFileTest, OnlyTemporariesNoOneHoldsAndLongLeftAreStale) {
  const pid_t gone = fork();  // a PID that no process of this namespace has
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string stem = ".OUT.hex.km3712-" + std::to_string(gone) + "@" + HostName() + "~";
  const struct {
    std::string name;
    bool locked;  // a writer elsewhere holds its lock
    bool old;     // left alone for ten minutes
    bool removed;
  } cases[] = {
      {stem + "AbC123", false, true, true},    // a killed run's, named
      {stem + "L7", false, true, true},        // a killed run's, linked
      {stem + "XyZ789", true, true, false},    // a live run the PID does not show
      {stem + "L8", true, true, false},        // the same, linked
      {stem + "QwE456", false, false, false},  // young
      {stem + "bewaard", false, true, false},  // the user's own
      {stem + "L9.bak", false, true, false},   // the same
  };
  std::vector<int> locks;
  for (const auto& c : cases) {
    Put(c.name, "half");
    if (c.old) Age(c.name);
    if (!c.locked) continue;
    locks.push_back(open((dir_ / c.name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(locks.back(), LOCK_EX | LOCK_NB), 0);
  }
  for (const bool indexed : {false, true}) {
    FolderIndex index;
    EXPECT_EQ(indexed ? RemoveStaleTemporaries(".", index) : RemoveStaleTemporaries(),
              indexed ? 0 : 2);
  }
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir_ / c.name), !c.removed) << c.name;
  for (int fd : locks) close(fd);

  // The lock is the writer's while it writes.
  SafeFile file(NoUnnamedFile);
  ASSERT_TRUE(file.Open("OUT.hex"));
  ASSERT_TRUE(file.Write("new"));
  for (const std::string& name : Entries()) {
    if (name.find(".km3712-" + std::to_string(getpid()) + "@") == std::string::npos) continue;
    const int fd = open((dir_ / name).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << name;
    close(fd);
  }
}
