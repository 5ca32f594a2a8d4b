// A hang-up or SIGTERM writes unsaved work to a recovery list file first.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "channels/channel_table.h"
#include "listfile/list_file.h"
#include "screen_fixture.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts back what it was.
class ScopedEnv {
 public:
  // The name is kept as a bare pointer, so it must outlive the object; the callers pass string
  // literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // Copied before setenv runs, since a change to the environment may invalidate the string that
    // getenv returned.
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // had_ tells an unset variable from one set to the empty string, so the first is removed again
  // and not left behind empty.
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  // A copy would put the old value back a second time, perhaps after someone else had set the
  // variable anew.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The usual course is to type a frequency and leave it unsaved, choose through
// host.stopWhenKeysRunOut which signal to imitate, and run; the trailer and the files in workDir
// then show what became of the list.
class RecoveryTest : public ScreenTest {
 protected:
  // F1, 146.5 into the transmit cell of channel 0, End.
  void TypeOneChannel() {
    // Tests call this again after a run, so the stop request of the run before must not carry over
    // into the next.
    host.stop = platform::StopRequest::None;
    host.Extended(scan::F1);
    host.Type("146.5\r");
    host.Extended(scan::End);
  }
};

TEST_F(RecoveryTest, HangUpWritesTheFirstFreeRecoveryFile) {
  // Numbers 1 and 2 are both taken, the second in another mix of cases, so the search must ignore
  // case to arrive at 3.
  WriteFile("HERSTEL1.km3", std::vector<std::uint8_t>(12, 0));
  WriteFile("herstel2.KM3", std::vector<std::uint8_t>(12, 0));
  TypeOneChannel();
  host.stopWhenKeysRunOut = platform::StopRequest::HangUp;
  ProgramResult result = Run();
  EXPECT_EQ(result.cause, platform::StopRequest::HangUp);
  // The shell's convention for a signal, 128 plus its number: SIGHUP is 1, which gives 129.
  EXPECT_EQ(result.exitCode, 129);
  EXPECT_EQ(result.trailer, "Lijst bewaard in HERSTEL3.km3.\n");
  ASSERT_TRUE(FileExists("HERSTEL3.km3"));
  std::vector<std::uint8_t> bytes = ReadFile("HERSTEL3.km3");
  // Asserted, not expected, because the next check reads six bytes in and would run past the end
  // of a shorter file.
  ASSERT_EQ(bytes.size(), 1536u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6),
            std::vector<std::uint8_t>(TxFreq[0].bytes.begin(), TxFreq[0].bytes.end()));
  EXPECT_EQ(ReadFile("HERSTEL1.km3").size(), 12u);  // never overwritten
}

// Any entry of a recovery name takes it, a link to nowhere as much as a
// file: the next number is tried.
TEST_F(RecoveryTest, AnyEntryOfTheNameIsTaken) {
  const struct {
    const char* name;
    void (*make)(const fs::path&);
  } cases[] = {
      {"dangling link", [](const fs::path& p) { fs::create_symlink("nowhere/HERSTEL1.km3", p); }},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }},
      {"pipe", [](const fs::path& p) { mkfifo(p.c_str(), 0600); }},
  };
  for (const auto& c : cases) {
    // The entry's case differs from the name the program builds, so it also has to be matched
    // without regard to case.
    c.make(workDir / "herstel1.KM3");
    TypeOneChannel();
    host.stopWhenKeysRunOut = platform::StopRequest::HangUp;
    EXPECT_EQ(Run().trailer, "Lijst bewaard in HERSTEL2.km3.\n") << c.name;
    EXPECT_EQ(ReadFile("HERSTEL2.km3").size(), 1536u) << c.name;
    // fs::exists follows a link and says false for the dangling one, so the link itself is looked
    // at through symlink_status.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(workDir / "herstel1.KM3")) ||
                fs::exists(workDir / "herstel1.KM3"))
        << c.name;
    // Both entries must go before the next case, which creates number 1 anew and expects number 2
    // to be free.
    fs::remove(workDir / "herstel1.KM3");
    fs::remove(workDir / "HERSTEL2.km3");
  }
}

// Where the working directory takes no file, the list goes to the home
// directory, else to the temporary directory, for the user's eyes only, and
// the message says where.
TEST_F(RecoveryTest, UnwritableDirectoryFallsBackToHomeThenTemporary) {
  const fs::path home = workDir / "home";
  const fs::path tmp = workDir / "tmp";
  const std::string homeFile = home.string() + "/HERSTEL1.km3";
  const std::string tmpFile = tmp.string() + "/HERSTEL1.km3";
  const struct {
    const char* name;
    bool homeWritable;
    bool tmpWritable;
    std::string saved;  // empty: not saved
  } cases[] = {
      {"home", true, false, homeFile},
      {"home read-only", false, true, tmpFile},
      {"nothing writable", false, false, ""},
  };
  // Set outside the loop and restored when the test ends, also when a failed ASSERT returns early.
  ScopedEnv homeVariable("HOME", home.string());
  ScopedEnv tmpVariable("TMPDIR", tmp.string());
  for (const auto& c : cases) {
    fs::create_directories(home);
    fs::create_directories(tmp);
    fs::permissions(workDir, fs::perms(0755));
    // The cases need a user whom permission bits bind, which root is not.
    fs::permissions(home, fs::perms(c.homeWritable ? 0755 : 0555));
    fs::permissions(tmp, fs::perms(c.tmpWritable ? 0755 : 0555));
    TypeOneChannel();
    host.stopWhenKeysRunOut = platform::StopRequest::HangUp;
    // The directory is closed only once the program asks for a key. 0555 keeps the search bit, so
    // home and tmp beneath it can still be reached.
    host.beforeNextKey = [this] { fs::permissions(workDir, fs::perms(0555)); };
    const std::string trailer = Run().trailer;
    // Entries can be removed from workDir only while it is writable, so this comes before the
    // clean-up below.
    fs::permissions(workDir, fs::perms(0755));
    if (c.saved.empty()) {
      EXPECT_EQ(trailer, "Lijst kon niet worden bewaard.\n") << c.name;
    } else {
      EXPECT_EQ(trailer, "Lijst bewaard in " + c.saved + ".\n") << c.name;
      struct stat st;
      ASSERT_EQ(stat(c.saved.c_str(), &st), 0) << c.name;
      // The mask drops the file type from st_mode and keeps the permission, set-id and sticky
      // bits; what remains must be read and write for the owner alone.
      EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
      EXPECT_EQ(st.st_size, 1536) << c.name;
    }
    EXPECT_FALSE(FileExists("HERSTEL1.km3")) << c.name;
    fs::permissions(home, fs::perms(0755));
    fs::permissions(tmp, fs::perms(0755));
    fs::remove_all(home);
    fs::remove_all(tmp);
  }
}

TEST_F(RecoveryTest, TerminateAlsoWritesIt) {
  TypeOneChannel();
  host.stopWhenKeysRunOut = platform::StopRequest::Terminate;
  ProgramResult result = Run();
  // 128 plus 15, the number of SIGTERM.
  EXPECT_EQ(result.exitCode, 143);
  EXPECT_TRUE(FileExists("HERSTEL1.km3"));
}

TEST_F(RecoveryTest, NothingWrittenWithoutUnsavedChanges) {
  struct Case {
    const char* name;
    bool save;
  } cases[] = {{"nothing typed", false}, {"typed and saved", true}};
  for (const Case& c : cases) {
    if (c.save) {
      TypeOneChannel();
      host.Extended(scan::F4);
      host.Type("kept\r");
    }
    host.stopWhenKeysRunOut = platform::StopRequest::HangUp;
    ProgramResult result = Run();
    // A failed save has a message of its own, so an empty trailer means that no save was tried.
    EXPECT_EQ(result.trailer, "") << c.name;
    EXPECT_FALSE(FileExists("HERSTEL1.km3")) << c.name;
  }
}

TEST_F(RecoveryTest, CtrlCAndF7LeaveAsTheUserChose) {
  TypeOneChannel();
  host.Type("\x03");
  EXPECT_EQ(Run().exitCode, 255);
  host.stop = platform::StopRequest::None;
  TypeOneChannel();
  host.Extended(scan::F7);
  EXPECT_EQ(Run().exitCode, 0);
  // Nothing is deleted between the two runs, so this one check covers both ways of leaving.
  EXPECT_FALSE(FileExists("HERSTEL1.km3"));
}

}  // namespace
