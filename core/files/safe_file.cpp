#include "core/files/safe_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/files/dos_names.h"

// The build gives every target 64-bit file offsets, inode numbers and
// times (_FILE_OFFSET_BITS, _TIME_BITS): without them a 32-bit system sees
// folders end early, and the printed date and the age of a temporary break
// in 2038.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8 && sizeof(std::time_t) == 8,
              "built without 64-bit file offsets and times");

namespace {

// Marks the program's temporary files: ".NAME" + kMarker + "PID@HOST~SUFFIX".
constexpr std::string_view kMarker = ".km3712-";

// A writer holds a lock on its temporary while it writes; between its last
// write and the rename it holds none, for a moment. The clean-up takes only
// a temporary that has been left alone much longer than that, so that
// nothing of a run it cannot see (another PID namespace on the same host
// name) is touched.
constexpr std::time_t kStaleAfterSeconds = 5 * 60;

// Held until the descriptor closes. A file system without locks still
// writes: the age keeps such a temporary from the clean-up.
void LockWhileWriting(int fd) { [[maybe_unused]] int ignored = flock(fd, LOCK_EX | LOCK_NB); }

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies what fd holds from its start into out.
bool CopyFrom(int fd, int out) {
  std::uint8_t buffer[16384];
  for (off_t offset = 0;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (!WriteAll(out, buffer, static_cast<std::size_t>(got))) return false;
    offset += got;
  }
}

// The rename has happened; flushing the directory makes it last. The file is
// already saved whole, so a failure here changes nothing for the user.
void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Host names hold letters, digits, '-' and '.'; anything else would confuse
// the parse of a temporary name.
std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  std::string host = name;
  for (char& c : host)
    if (c == '/' || c == '~' || c == '@') c = '_';
  return host;
}

// The temporary's name for path with its suffix: ".NAME" + kMarker +
// "PID@HOST~" + suffix. Where that is longer than the directory takes, NAME
// is cut: the marker, the process and the suffix keep it unique and
// recognisable for the clean-up.
std::string TemporaryName(const std::string& path, std::string_view suffix) {
  std::string base = BaseOf(path);
  const std::string dir = path.substr(0, path.size() - base.size());  // with its '/'
  const std::string tail = std::string(kMarker) + std::to_string(getpid()) + "@" + HostName() +
                           "~" + std::string(suffix);
  const long longest = pathconf(FolderOf(path).c_str(), _PC_NAME_MAX);
  const std::size_t limit = longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
  if (1 + base.size() + tail.size() > limit)
    base.resize(limit > tail.size() + 2 ? limit - tail.size() - 1 : 1);
  return dir + "." + base + tail;
}

mode_t Umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool MoveIntoPlace(const std::string& from, const std::string& to, bool mayReplace) {
  if (mayReplace) return rename(from.c_str(), to.c_str()) == 0;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a link never replaces either.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

bool ProcessGone(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

bool ReadOnlyFile(const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool SafeFile::Open(const std::string& path, mode_t createMode, bool mayReplace) {
  Abort();
  path_ = path;
  replacing_ = false;
  mayReplace_ = mayReplace;
  struct stat st;
  if (lstat(path_.c_str(), &st) == 0) {
    if (!mayReplace_) return false;
    if (S_ISLNK(st.st_mode)) {
      // Saving through a link replaces the file it points to, not the link.
      char* real = realpath(path_.c_str(), nullptr);
      if (real == nullptr) return false;
      path_ = real;
      std::free(real);
      if (stat(path_.c_str(), &st) != 0) return false;
    }
    if (!S_ISREG(st.st_mode) || ReadOnlyFile(st) || access(path_.c_str(), W_OK) != 0) return false;
    replacing_ = true;
    owner_ = st.st_uid;
    group_ = st.st_gid;
    mode_ = st.st_mode & 07777;
  } else {
    if (errno != ENOENT) return false;
    mode_ = createMode & 07777 & ~Umask();
  }
  dir_ = FolderOf(path_);
  struct stat dir;
  if (stat(dir_.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode) || ReadOnlyFile(dir) ||
      access(dir_.c_str(), W_OK | X_OK) != 0)
    return false;

  // An unnamed file gets a name only once it is complete, so a crash while
  // it is written leaves nothing behind in the directory.
  if (StepRuns(SaveStep::CreateUnnamed))
    fd_ = open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode_);
  named_ = fd_ < 0;
  if (named_) {
    if (!StepRuns(SaveStep::CreateNamed)) return false;
    std::string temporary = TemporaryName(path_, "XXXXXX");
    fd_ = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    temporary_ = temporary;
  }
  LockWhileWriting(fd_);
  if (!TakeLook(fd_)) {
    Abort();
    return false;
  }
  return true;
}

// The owner (where allowed) and the mode the new file is to have.
bool SafeFile::TakeLook(int fd) const {
  if (replacing_ && fchown(fd, owner_, group_) != 0) {
    // Only a superuser may give a file away; the group is worth a try.
    [[maybe_unused]] int ignored = fchown(fd, static_cast<uid_t>(-1), group_);
  }
  return fchmod(fd, mode_) == 0;
}

bool SafeFile::Write(const void* data, std::size_t size) {
  if (fd_ < 0) return false;
  if (!StepRuns(SaveStep::Write) || !WriteAll(fd_, static_cast<const std::uint8_t*>(data), size)) {
    Abort();
    return false;
  }
  return true;
}

bool SafeFile::Commit() { return Prepare() && Finish(); }

bool SafeFile::Prepare() {
  if (fd_ < 0) return false;
  if (!StepRuns(SaveStep::Sync) || fdatasync(fd_) != 0 ||
      (!named_ && !LinkUnnamed() && !CopyIntoNamed()) || !CloseNamed()) {
    Abort();
    return false;
  }
  return true;
}

bool SafeFile::Finish() {
  if (fd_ >= 0 || temporary_.empty()) return false;
  if (!StepRuns(SaveStep::Rename) || !MoveIntoPlace(temporary_, path_, mayReplace_)) {
    Abort();
    return false;
  }
  temporary_.clear();
  SyncDirectory(dir_);
  return true;
}

void SafeFile::Abort() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

// The complete file gets a temporary name first: a link cannot replace a
// file, a rename can.
bool SafeFile::LinkUnnamed() {
  if (!StepRuns(SaveStep::Link)) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = TemporaryName(path_, "L" + std::to_string(++serial));
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = temporary;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Where an unnamed file cannot be linked (no /proc), its contents go into a
// named one after all.
bool SafeFile::CopyIntoNamed() {
  if (!StepRuns(SaveStep::CreateNamed)) return false;
  std::string temporary = TemporaryName(path_, "XXXXXX");
  const int out = mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) return false;
  LockWhileWriting(out);
  temporary_ = temporary;
  const bool copied =
      TakeLook(out) && CopyFrom(fd_, out) && StepRuns(SaveStep::Sync) && fdatasync(out) == 0;
  close(fd_);
  fd_ = out;
  named_ = true;
  return copied;
}

bool SafeFile::CloseNamed() {
  bool closed = false;
  if (StepRuns(SaveStep::Close))
    closed = close(fd_) == 0;  // a failed close has let the descriptor go as well
  else
    close(fd_);
  fd_ = -1;
  return closed;
}

bool WriteFileSafely(const std::string& path, const void* data, std::size_t size, mode_t createMode,
                     bool mayReplace, SaveStepCheck check) {
  SafeFile file(check);
  return file.Open(path, createMode, mayReplace) && file.Write(data, size) && file.Commit();
}

namespace {

bool AllOf(std::string_view text, bool (*pick)(char)) {
  for (char c : text)
    if (!pick(c)) return false;
  return true;
}
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsAlnumChar(char c) {
  return IsDigitChar(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The two suffixes the program gives: mkostemp's six letters and digits, or
// L and the serial of a linked unnamed file.
bool TemporarySuffix(std::string_view suffix) {
  if (suffix.size() == 6 && AllOf(suffix, IsAlnumChar)) return true;
  return suffix.size() >= 2 && suffix.size() <= 11 && suffix[0] == 'L' &&
         AllOf(suffix.substr(1), IsDigitChar);
}

}  // namespace

bool ParseTemporaryName(std::string_view name, long& pid, std::string& host) {
  const std::size_t marker = name.rfind(kMarker);
  if (name.empty() || name.front() != '.' || marker == std::string_view::npos || marker < 1)
    return false;
  std::string_view rest = name.substr(marker + kMarker.size());
  const std::size_t at = rest.find('@');
  const std::size_t tilde = rest.rfind('~');
  if (at == 0 || at == std::string_view::npos || tilde == std::string_view::npos ||
      tilde < at + 2 || at > 9 || !TemporarySuffix(rest.substr(tilde + 1)))
    return false;
  long value = 0;
  for (char c : rest.substr(0, at)) {
    if (!IsDigitChar(c)) return false;
    value = value * 10 + (c - '0');
  }
  pid = value;
  host = std::string(rest.substr(at + 1, tilde - at - 1));
  return true;
}

namespace {

// Removes name of dir if it is a stale temporary of ours; true when it went.
// Ours: the exact pattern, this host, a process gone from here, our own
// ordinary file. Stale: no writer holds its lock, and left alone for long.
// It is removed only while the clean-up holds that lock itself, and only if
// the name still stands for the file locked.
bool RemoveIfStale(const std::string& dir, const char* name, const std::string& ourHost) {
  long pid = 0;
  std::string host;
  if (!ParseTemporaryName(name, pid, host) || host != ourHost || pid == getpid() ||
      !ProcessGone(pid))
    return false;
  const std::string path = dir + "/" + name;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st, named;
  const bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                     std::time(nullptr) - st.st_mtime >= kStaleAfterSeconds &&
                     flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
                     named.st_dev == st.st_dev && named.st_ino == st.st_ino;
  const bool removed = stale && unlink(path.c_str()) == 0;
  close(fd);
  return removed;
}

}  // namespace

int RemoveStaleTemporaries(const std::string& dir) {
  std::vector<std::string> names;
  if (!ReadFolder(dir, names)) return -1;
  const std::string ourHost = HostName();
  int removed = 0;
  for (const std::string& name : names)
    if (RemoveIfStale(dir, name.c_str(), ourHost)) ++removed;
  return removed;
}

int RemoveStaleTemporaries(const std::string& dir, FolderIndex& index) {
  const std::vector<std::string>* names = index.Names(dir);
  if (names == nullptr) return -1;
  const std::string ourHost = HostName();
  std::vector<std::string> removed;
  for (const std::string& name : *names)
    if (!name.empty() && name.front() == '.' && RemoveIfStale(dir, name.c_str(), ourHost))
      removed.push_back(name);
  for (const std::string& name : removed) index.Remove(dir + "/" + name);
  return static_cast<int>(removed.size());
}
