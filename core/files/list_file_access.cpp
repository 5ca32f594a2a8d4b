#include "core/files/list_file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/dos_names.h"
#include "core/files/safe_file.h"

namespace {

// Opens a regular file, for reading and writing as DOS open mode 2 would
// (a read-only file then counts as absent) or for reading only; -1 for
// anything else, errno saying why. Other kinds of file are never opened, so
// that a device or a pipe with a list file's name has no effect.
int OpenListFile(const std::string& path, ListAccess access) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  const bool readWrite = access == ListAccess::ReadWrite;
  if (readWrite && ReadOnlyFile(st)) {
    errno = EACCES;
    return -1;
  }
  const int fd =
      open(path.c_str(), (readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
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

}  // namespace

std::string FindListFile(const std::string& fullName) { return FindOnDisk(fullName); }

bool ListFileExists(const std::string& fullName, UnlistedFolder* unlisted) {
  const int fd = OpenListFile(FindOnDisk(fullName, unlisted), ListAccess::ReadWrite);
  if (fd < 0) return false;
  close(fd);
  return true;
}

ListFileRead ReadChannelPairs(const std::string& fullName, std::vector<ChannelPair>& pairs,
                              std::size_t maxPairs, LongerFile longer, ListAccess access) {
  return ReadChannelPairsAt(FindListFile(fullName), pairs, maxPairs, longer, access);
}

ListFileRead ReadChannelPairsAt(const std::string& diskPath, std::vector<ChannelPair>& pairs,
                                std::size_t maxPairs, LongerFile longer, ListAccess access) {
  pairs.clear();
  const int fd = OpenListFile(diskPath, access);
  if (fd < 0) return ListFileRead::Missing;
  struct stat st;
  std::size_t pairCount = 0;
  if (fstat(fd, &st) != 0 || CheckListLength(static_cast<std::uint64_t>(st.st_size), maxPairs,
                                             longer, pairCount) != ListFileRead::Ok) {
    close(fd);
    return ListFileRead::Invalid;
  }
  const bool cut = static_cast<std::uint64_t>(st.st_size) / ListPairBytes > pairCount;
  // One byte more than is wanted tells a file whose length changed meanwhile.
  const std::size_t wanted = pairCount * ListPairBytes;
  std::vector<std::uint8_t> bytes(wanted + 1);
  const long got = ReadUpTo(fd, bytes.data(), bytes.size());
  close(fd);
  if (got != static_cast<long>(cut ? wanted + 1 : wanted)) return ListFileRead::Invalid;
  pairs = DecodeChannelPairs(bytes.data(), pairCount);
  return ListFileRead::Ok;
}
