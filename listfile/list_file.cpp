#include "listfile/list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "listfile/dos_names.h"
#include "listfile/safe_file.h"

namespace {

// Opens a regular, writable file for reading and writing, as DOS open mode 2
// would; -1 for anything else. Other kinds of file are never opened, so that
// a device or a pipe with a list file's name has no effect.
int OpenReadWrite(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ReadOnlyFile(st)) return -1;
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

}  // namespace

std::string FindListFile(const std::string& fullName) { return FindOnDisk(fullName); }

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

bool WriteListFile(const std::string& fullName) {
  const std::array<std::uint8_t, ListFileBytes> image = ListFileImage(ChannelTable);
  return WriteFileSafely(FindListFile(fullName), image.data(), image.size());
}
