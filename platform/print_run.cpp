#include "platform/print_run.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/dos_names.h"
#include "core/files/error_text.h"
#include "core/files/whole_io.h"
#include "core/text/ascii.h"
#include "core/text/cp437.h"
#include "platform/host.h"

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kProgramName = "km3712-print";
// A wait is cut in slices, so that a signal that came in just before it
// is seen soon also where nothing wakes the wait.
constexpr int kSliceMs = 50;
// The print program's exit statuses.
constexpr int kNotReady = 1;
constexpr int kFailed = 2;

// A descriptor closed on every path.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Above the standard descriptors and 3, so that moving the child's into
// place never overwrites one of them.
int High(int fd) {
  if (fd < 0 || fd > 3) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return moved;
}

// A file in memory: what goes in, or what comes back, with no pipe that
// could fill up while this side waits elsewhere.
int MemoryFile(const char* name) { return High(memfd_create(name, MFD_CLOEXEC)); }

std::string ReadBack(int fd) {
  std::string out;
  if (lseek(fd, 0, SEEK_SET) == 0) ReadWhole(fd, out);
  return out;
}

// Its first line, control bytes escaped, so that it can stand in a message
// or on the screen.
std::string OneLine(std::string_view text) {
  return text::ControlEscaped(text.substr(0, text.find('\n')));
}

// Where this program was started from. A file replaced while it runs (a
// package upgrade) reads as "PATH (deleted)": its folder is still PATH's.
std::string SelfPath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string self = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
  if (constexpr std::string_view kGone = " (deleted)"; self.ends_with(kGone))
    self.resize(self.size() - kGone.size());
  return self;
}

// Why a candidate may not be run, or "" when it may. Everything is checked
// on the file a link leads to, and on that file's own folder: a safe link
// into a folder that others may write would let them swap the program.
std::string Refusal(const std::string& path, const struct stat& file, const struct stat& self) {
  const uid_t user = geteuid();
  if (!S_ISREG(file.st_mode)) return path + " is geen gewoon bestand";
  if ((file.st_mode & (S_IWGRP | S_IWOTH)) != 0) return path + " is schrijfbaar voor anderen";
  if (file.st_uid != 0 && file.st_uid != user) return path + " is van een andere gebruiker";
  if (file.st_dev == self.st_dev && file.st_ino == self.st_ino)
    return path + " is dit programma zelf";
  const std::string folderPath = FolderOf(path);
  struct stat folder;
  if (stat(folderPath.c_str(), &folder) != 0)
    return "de map " + folderPath + " is onleesbaar: " + ErrorText(errno);
  if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return "de map " + folderPath + " is schrijfbaar voor anderen";
  if (folder.st_uid != 0 && folder.st_uid != user)
    return "de map " + folderPath + " is van een andere gebruiker";
  if (access(path.c_str(), X_OK) != 0) return path + " is niet uitvoerbaar";
  return {};
}

// The print program and whatever it started: the group it leads.
void EndChild(pid_t pid) {
  if (kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

// The print program beside the running program, else in the installed
// libexec folder; only a regular file that neither group nor others may
// write (nor its folder), owned by root or by the user, and not this
// program itself. Empty, with the reason, when there is none.
std::string FindPrintProgram(std::string& why) {
  const std::string self = SelfPath();
  // The running file itself, also when its name now holds another.
  struct stat selfStat {};
  if (self.empty() || stat("/proc/self/exe", &selfStat) != 0) {
    why = "de map van het programma is onbekend";
    return {};
  }
  why.clear();
  for (const std::string& path : {FolderOf(self) + "/" + kProgramName,
                                  std::string(KM_PRINT_PROGRAM_DIR "/") + kProgramName}) {
    struct stat entry;
    if (lstat(path.c_str(), &entry) != 0) continue;
    std::string refused;
    char real[PATH_MAX];
    struct stat file;
    if (realpath(path.c_str(), real) == nullptr || stat(real, &file) != 0) {
      refused = path + " verwijst naar iets dat er niet is";
    } else {
      refused = Refusal(real, file, selfStat);
      // The file that was checked is the one run: a link changed in
      // between cannot lead elsewhere.
      if (refused.empty()) return real;
      if (path != real) refused = path + " verwijst naar " + real + "; " + refused;
    }
    if (why.empty()) why = "het printprogramma wordt niet gestart: " + refused;
  }
  if (why.empty())
    why = std::string("het printprogramma ") + kProgramName + " ontbreekt (naast " + self +
          " en in " KM_PRINT_PROGRAM_DIR ")";
  return {};
}

}  // namespace

PrintRun RunPrintProgram(const std::vector<std::string>& args, std::string_view input,
                         bool wholeRun, int boundMs) {
  PrintRun run;
  const std::string program = FindPrintProgram(run.reason);
  if (program.empty()) return run;
  Fd in(MemoryFile("km3712-printout"));
  Fd out(MemoryFile("km3712-print-output"));
  Fd err(MemoryFile("km3712-print-reason"));
  int progress[2];
  if (in.get() < 0 || out.get() < 0 || err.get() < 0 || pipe2(progress, O_CLOEXEC) != 0) {
    run.reason = std::string("het printprogramma kan niet worden gestart: ") + std::strerror(errno);
    return run;
  }
  Fd readEnd(High(progress[0]));
  Fd writeEnd(High(progress[1]));
  if (!WriteWhole(in.get(), input) || lseek(in.get(), 0, SEEK_SET) != 0) {
    run.reason = "de printout kan niet worden doorgegeven: " + std::string(std::strerror(errno));
    return run;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.get(), STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 3);
  // Nothing else: a descriptor this program was given by its own caller is
  // none of the print program's business.
  posix_spawn_file_actions_addclosefrom_np(&actions, 4);
  // A clean start: no signal blocked or ignored, whatever this program set
  // up, and a process group of its own, so that the terminal's Ctrl+C
  // reaches this side alone, which then ends it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv;
  std::string name = kProgramName;
  argv.push_back(name.data());
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    run.reason = program + " kan niet worden gestart: " + std::strerror(spawned);
    return run;
  }
  writeEnd.Reset();
  fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);

  Clock::time_point deadline = Clock::now() + milliseconds(boundMs);
  bool ended = false;  // the progress pipe closed: the program is ending
  int status = 0;
  for (;;) {
    if (StopIsPending()) {
      EndChild(pid);
      run.outcome = PrintRun::Outcome::Stopped;
      run.reason.clear();
      return run;
    }
    if (ended) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) {
        run.reason = "het printprogramma is verdwenen";
        return run;
      }
    }
    const int left = MsUntil(deadline);
    if (left == 0) {
      EndChild(pid);
      run.outcome = wholeRun ? PrintRun::Outcome::NotReady : PrintRun::Outcome::Failed;
      run.stalled = true;
      run.reason =
          wholeRun ? "de printserver antwoordt niet binnen " + std::to_string(boundMs / 1000) + " s"
                   : "de printer of printserver gaf " + std::to_string(boundMs / 1000) +
                         " s geen teken van leven; de opdracht is afgebroken";
      return run;
    }
    if (ended) {
      // Its last moments: the pipe is closed, so look again shortly.
      WaitForDeviceOrStop(-1, 0, std::min(left, 5));
      continue;
    }
    WaitForDeviceOrStop(readEnd.get(), POLLIN, std::min(left, kSliceMs));
    char buffer[256];
    const ssize_t n = read(readEnd.get(), buffer, sizeof buffer);
    if (n > 0 && !wholeRun) deadline = Clock::now() + milliseconds(boundMs);
    if (n == 0) ended = true;
  }

  run.output = ReadBack(out.get());
  run.reason = OneLine(ReadBack(err.get()));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    run.outcome = PrintRun::Outcome::Done;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kNotReady) {
    run.outcome = PrintRun::Outcome::NotReady;
  } else {
    run.outcome = PrintRun::Outcome::Failed;
    if (WIFSIGNALED(status))
      run.reason = "het printprogramma is afgebroken (signaal " + std::to_string(WTERMSIG(status)) +
                   ", " + strsignal(WTERMSIG(status)) + ")";
    else if (WEXITSTATUS(status) != kFailed)
      run.reason = "het printprogramma eindigde met status " + std::to_string(WEXITSTATUS(status)) +
                   (run.reason.empty() ? "" : ": " + run.reason);
    else if (run.reason.empty())
      run.reason = "het printprogramma gaf geen reden";
  }
  return run;
}

PrintRun PrintoutPdf(std::string_view printout, std::string_view subjectCp437) {
  PrintRun run = RunPrintProgram({"--pdf", "--subject=" + text::Cp437TextToUtf8(subjectCp437)},
                                 printout, false);
  // No printer or server takes part in making the PDF.
  if (run.stalled)
    run.reason = "het printprogramma gaf " + std::to_string(PrintBoundMs / 1000) +
                 " s geen teken van leven bij het maken van de PDF";
  return run;
}

}  // namespace platform
