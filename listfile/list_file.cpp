#include "listfile/list_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

bool (*SaveStepHook)(SaveStep step) = nullptr;

namespace {

constexpr int kRecordBytes = 6;
constexpr int kPairBytes = 2 * kRecordBytes;

bool StepRuns(SaveStep step) { return SaveStepHook == nullptr || SaveStepHook(step); }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// The directory part with its slash ("" for none) and the name after it.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string DirectoryOf(const std::string& path) {
  const std::string dir = SplitPath(path).first;
  if (dir.empty()) return ".";
  return dir.size() == 1 ? dir : dir.substr(0, dir.size() - 1);
}

// DOS has a read-only attribute and no superuser: a file or directory
// without any write permission is read-only, whoever runs the program.
bool ReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Opens a regular, writable file for reading and writing, as DOS open mode 2
// would; -1 for anything else. Other kinds of file are never opened, so that
// a device or a pipe with a list file's name has no effect.
int OpenReadWrite(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ReadOnly(st)) return -1;
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads up to size bytes; fewer only at the end of the file. -1 on an error.
long ReadUpTo(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, data + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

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

// What the new file must look like: the permissions (and, where allowed,
// the owner) of the file it replaces, or those of any newly created file.
struct TargetFile {
  std::string path;
  std::string dir;
  bool replacing = false;
  struct stat old {};
  mode_t mode = 0;
};

// Fills a fresh temporary file and flushes it to disk.
bool FillTemporary(int fd, const TargetFile& target,
                   const std::array<std::uint8_t, ListFileBytes>& image) {
  if (target.replacing && fchown(fd, target.old.st_uid, target.old.st_gid) != 0) {
    // Only a superuser may give a file away; the group is worth a try.
    [[maybe_unused]] int ignored = fchown(fd, static_cast<uid_t>(-1), target.old.st_gid);
  }
  if (fchmod(fd, target.mode) != 0) return false;
  if (!StepRuns(SaveStep::Write) || !WriteAll(fd, image.data(), image.size())) return false;
  return StepRuns(SaveStep::Sync) && fsync(fd) == 0;
}

// The rename has happened; flushing the directory makes it last. The file is
// already saved whole, so a failure here changes nothing for the user.
void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string TemporaryPrefix(const TargetFile& target) {
  auto [dir, base] = SplitPath(target.path);
  return dir + "." + base + ".";
}

// Closes the temporary file and renames it over the target; the temporary
// name is gone afterwards whichever way it went.
bool CloseAndRename(int fd, const std::string& temporary, const TargetFile& target) {
  bool closed = false;
  if (StepRuns(SaveStep::Close))
    closed = close(fd) == 0;  // a failed close has let the descriptor go as well
  else
    close(fd);
  if (!closed) {
    unlink(temporary.c_str());
    return false;
  }
  if (!StepRuns(SaveStep::Rename) || rename(temporary.c_str(), target.path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  SyncDirectory(target.dir);
  return true;
}

// An unnamed file gets a name only once it is complete, so a crash while it
// is written leaves nothing behind in the directory.
bool WriteThroughUnnamed(const TargetFile& target,
                         const std::array<std::uint8_t, ListFileBytes>& image) {
  if (!StepRuns(SaveStep::CreateUnnamed)) return false;
  const int fd = open(target.dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, target.mode);
  if (fd < 0) return false;
  if (!FillTemporary(fd, target, image) || !StepRuns(SaveStep::Link)) {
    close(fd);
    return false;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  static unsigned serial = 0;
  std::string temporary;
  bool linked = false;
  for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
    temporary = TemporaryPrefix(target) + std::to_string(getpid()) + "-" + std::to_string(++serial);
    linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!linked && errno != EEXIST) break;
  }
  if (!linked) {
    close(fd);
    return false;
  }
  return CloseAndRename(fd, temporary, target);
}

bool WriteThroughNamed(const TargetFile& target,
                       const std::array<std::uint8_t, ListFileBytes>& image) {
  if (!StepRuns(SaveStep::CreateNamed)) return false;
  std::string temporary = TemporaryPrefix(target) + "XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  if (!FillTemporary(fd, target, image)) {
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  return CloseAndRename(fd, temporary, target);
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Where the save goes and how the result must look; false when the target
// may not be written at all.
bool PrepareTarget(const std::string& fullName, TargetFile& target) {
  target.path = FindListFile(fullName);
  struct stat st;
  if (lstat(target.path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Saving through a link replaces the file it points to, not the link.
      char* real = realpath(target.path.c_str(), nullptr);
      if (real == nullptr) return false;
      target.path = real;
      std::free(real);
      if (stat(target.path.c_str(), &st) != 0) return false;
    }
    if (!S_ISREG(st.st_mode) || ReadOnly(st) || access(target.path.c_str(), W_OK) != 0)
      return false;
    target.replacing = true;
    target.old = st;
    target.mode = st.st_mode & 07777;
  } else {
    if (errno != ENOENT) return false;
    target.mode = NewFileMode();
  }
  target.dir = DirectoryOf(target.path);
  struct stat dir;
  return stat(target.dir.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode) && !ReadOnly(dir) &&
         access(target.dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string FindListFile(const std::string& fullName) {
  auto [dirPart, base] = SplitPath(fullName);
  struct stat st;
  if (base.empty() || lstat(fullName.c_str(), &st) == 0) return fullName;
  DIR* dir = opendir(dirPart.empty() ? "." : dirPart.c_str());
  if (dir == nullptr) return fullName;
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(dir))
    if (SameIgnoringCase(entry->d_name, base)) matches.emplace_back(entry->d_name);
  closedir(dir);
  if (matches.empty()) return fullName;
  // Several spellings of one name: the same choice every time, a file first.
  std::sort(matches.begin(), matches.end());
  for (const std::string& match : matches)
    if (stat((dirPart + match).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return dirPart + match;
  return dirPart + matches.front();
}

bool ListFileExists(const std::string& fullName) {
  const int fd = OpenReadWrite(FindListFile(fullName));
  if (fd < 0) return false;
  close(fd);
  return true;
}

ListFileRead ReadChannelPairs(const std::string& fullName, std::vector<std::array<Real6, 2>>& pairs,
                              std::size_t maxPairs, LongerFile longer) {
  pairs.clear();
  const int fd = OpenReadWrite(FindListFile(fullName));
  if (fd < 0) return ListFileRead::Missing;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size % kPairBytes != 0) {
    close(fd);
    return ListFileRead::Invalid;
  }
  const auto pairCount = static_cast<std::uint64_t>(st.st_size) / kPairBytes;
  const bool cut = pairCount > maxPairs;
  if (cut && longer == LongerFile::Invalid) {
    close(fd);
    return ListFileRead::Invalid;
  }
  // One byte more than is wanted tells a file whose length changed meanwhile.
  const std::size_t wanted = static_cast<std::size_t>(cut ? maxPairs : pairCount) * kPairBytes;
  std::vector<std::uint8_t> bytes(wanted + 1);
  const long got = ReadUpTo(fd, bytes.data(), bytes.size());
  close(fd);
  if (got != static_cast<long>(cut ? wanted + 1 : wanted)) return ListFileRead::Invalid;
  pairs.resize(wanted / kPairBytes);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    pairs[k][0] = Real6::FromBytes(&bytes[k * kPairBytes]);
    pairs[k][1] = Real6::FromBytes(&bytes[k * kPairBytes + kRecordBytes]);
  }
  return ListFileRead::Ok;
}

bool ReadListFile(const std::string& fullName) {
  std::vector<std::array<Real6, 2>> pairs;
  if (ReadChannelPairs(fullName, pairs, ChannelCount) != ListFileRead::Ok) return false;
  ClearChannelTable();
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    TxFreq[k] = pairs[k][0];
    RxFreq[k] = pairs[k][1];
  }
  return true;
}

std::array<std::uint8_t, ListFileBytes> ListFileImage(const ChannelTableRecord& table) {
  std::array<std::uint8_t, ListFileBytes> image{};
  for (int k = 0; k < ChannelCount; ++k) {
    std::copy(table.TxFreq[k].bytes.begin(), table.TxFreq[k].bytes.end(),
              image.begin() + k * kPairBytes);
    std::copy(table.RxFreq[k].bytes.begin(), table.RxFreq[k].bytes.end(),
              image.begin() + k * kPairBytes + kRecordBytes);
  }
  return image;
}

bool WriteListFile(const std::string& fullName) {
  const std::array<std::uint8_t, ListFileBytes> image = ListFileImage(ChannelTable);
  TargetFile target;
  if (!PrepareTarget(fullName, target)) return false;
  return WriteThroughUnnamed(target, image) || WriteThroughNamed(target, image);
}
