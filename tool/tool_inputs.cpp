/*
 * Reads the inputs of the commands, from a file or from standard input when the path is "-", and
 * reports failures under the name the user gave. FeedFile does the raw reading; ReadUpTo puts a
 * size limit on it for whole files and for lists from standard input, and ReadInPieces passes the
 * pieces straight on. Lists on disk go through FindGivenPath and ReadChannelPairsAt instead.
 * Failure reasons often travel in errno, so it has to be used or saved before another call can
 * change it.
 */
#include "tool/tool_inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/files/list_file_access.h"
#include "tool/messages.h"

namespace {

// Hands take what path ("-": standard input) holds, piece by piece, until
// take returns false or the file ends; 0, or the errno of the open or read
// that failed.
int FeedFile(const std::string& path, const std::function<bool(std::string_view)>& take) {
  const bool standardInput = path == "-";
  // O_NOCTTY keeps a terminal device named as input from becoming the controlling terminal;
  // O_CLOEXEC keeps the descriptor out of programs started with exec.
  const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  int error = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // A signal arriving before any data is no failure; the read is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    // The end of the file stops the loop before take is called, so take does not see an empty
    // piece. When take stops the reading, error stays 0: stopping early counts as success.
    if (got <= 0 || !take(std::string_view(buffer, static_cast<std::size_t>(got)))) break;
  }
  if (!standardInput) close(fd);
  return error;
}

// Nobody types a list or an EPROM image: from a terminal it is refused at
// once, as compressed data is, instead of waiting for bytes that never come.
bool TerminalRefused(const std::string& path, std::string_view what) {
  if (path != "-" || !isatty(STDIN_FILENO)) return false;
  Report(path,
         "is een terminal; " + std::string(what) + " komt uit een bestand of een pijp (< BESTAND)");
  return true;
}

enum class WholeRead { Ok, TooLarge, Failed };

// Appends what path ("-": standard input) holds, up to limit bytes; errno
// says why on Failed.
WholeRead ReadUpTo(const std::string& path, std::string& bytes, std::size_t limit) {
  bool tooLarge = false;
  const int error = FeedFile(path, [&](std::string_view piece) {
    // A piece that would pass the limit is dropped whole and ends the reading. With limit 100 and
    // 60 bytes held, 40 more are accepted and 41 are not; the 60 stay in bytes.
    tooLarge = bytes.size() + piece.size() > limit;
    if (!tooLarge) bytes.append(piece);
    return !tooLarge;
  });
  if (error == 0) return tooLarge ? WholeRead::TooLarge : WholeRead::Ok;
  // Set again here because the close in FeedFile may have changed errno since the read failed.
  errno = error;
  return WholeRead::Failed;
}

}  // namespace

std::string ListSizeProblem(long long size) {
  // The multiple is tested first, so 1540 bytes are reported as no multiple of 12 although they
  // also exceed 128 channels; 1548 bytes, 129 whole channels, get the second message.
  if (size % ListPairBytes != 0) return "geen veelvoud van 12";
  if (size > ListFileBytes) return "meer dan 128 kanalen";
  return "";
}

// The caller passes the errno it saved right after the read; it matters only for Missing.
std::string ReadProblem(const std::string& path, ListFileRead read, int error,
                        const UnlistedFolder& unlisted) {
  if (read == ListFileRead::Missing) {
    if (error == EINVAL) return "is geen gewoon bestand";
    // The name was not found as written and its folder could not be listed, so a file with other
    // capitals may still exist. The message says so instead of claiming that there is none.
    if (error == ENOENT && unlisted.error != 0)
      return "bestaat niet in deze schrijfwijze, en map " + MessageName(unlisted.path) +
             " kan niet worden gelezen (" + ErrorText(unlisted.error) +
             "): dezelfde naam in andere hoofdletters is niet te zoeken";
    return ErrorText(error);
  }
  struct stat st;
  // The size is asked for anew to explain the refusal. If stat fails or the size is acceptable,
  // the general text below remains.
  if (stat(path.c_str(), &st) == 0) {
    const std::string problem = ListSizeProblem(st.st_size);
    if (!problem.empty())
      return "is geen lijstbestand: " + std::to_string(st.st_size) + " bytes, " + problem;
  }
  return "kan niet worden gelezen";
}

bool ReadListArgument(const std::string& path, ChannelTableRecord& table, FolderIndex& folders) {
  if (path == "-") {
    if (TerminalRefused(path, "een lijst")) return false;
    std::string bytes;
    // The limit is the size of a full list, so more input is refused without reading it to the
    // end.
    const WholeRead read = ReadUpTo(path, bytes, ListFileBytes);
    if (read == WholeRead::Failed) {
      Report(path, ErrorText(errno));
      return false;
    }
    if (read == WholeRead::TooLarge) {
      Report(path, "is geen lijstbestand: meer dan " + std::to_string(ListFileBytes) +
                       " bytes, meer dan 128 kanalen");
      return false;
    }
    // Cleared first, so that no channels of an earlier list remain behind a shorter one.
    table = ChannelTableRecord{};
    if (ParseListFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), table) !=
        ListFileRead::Ok) {
      Report(path, "is geen lijstbestand: " + std::to_string(bytes.size()) + " bytes, " +
                       ListSizeProblem(static_cast<long long>(bytes.size())));
      return false;
    }
    return true;
  }
  std::vector<ChannelPair> pairs;
  UnlistedFolder unlisted;
  // The name found on disk is used for reading, while messages keep the path as the user typed it.
  const std::string disk = FindGivenPath(path, folders, &unlisted);
  const ListFileRead read =
      ReadChannelPairsAt(disk, pairs, ChannelCount, LongerFile::Invalid, ListAccess::ReadOnly);
  const int error = errno;
  if (read != ListFileRead::Ok) {
    Report(path, ReadProblem(disk, read, error, unlisted));
    return false;
  }
  // On this path the table is touched only after a successful read; a refused file leaves the
  // caller's table as it was.
  table = ChannelTableRecord{};
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    // The first of a pair is the transmit frequency, the second the receive frequency.
    table.TxFreq[k] = pairs[k][0];
    table.RxFreq[k] = pairs[k][1];
  }
  return true;
}

bool CheckDirectory(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a directory is accepted.
  if (stat(path.c_str(), &st) != 0) {
    Report(path, ErrorText(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    Report(path, "is geen map");
    return false;
  }
  return true;
}

// The phrase in tooLargeFor serves two messages, the one for a terminal and the one for size.
// After false, bytes may hold the part read so far and is not to be used.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit,
                   std::string_view tooLargeFor) {
  bytes.clear();
  if (TerminalRefused(path, tooLargeFor)) return false;
  switch (ReadUpTo(path, bytes, limit)) {
    case WholeRead::Ok:
      return true;
    case WholeRead::TooLarge:
      Report(path, "is te groot voor " + std::string(tooLargeFor));
      return false;
    case WholeRead::Failed:
      Report(path, ErrorText(errno));
      return false;
  }
  return false;
}

bool ReadInPieces(const std::string& path, const std::function<bool(std::string_view)>& take) {
  // True also when take ended the reading early, so a caller that stops because of the contents
  // must remember that itself. Unlike ReadWholeFile this does not refuse a terminal.
  const int error = FeedFile(path, take);
  if (error != 0) Report(path, ErrorText(error));
  return error == 0;
}

bool StandardInputOnce(const ToolCommand& command, const std::vector<std::string>& inputs) {
  // Only the exact text "-" counts; a file of that name can be given as "./-".
  if (std::count(inputs.begin(), inputs.end(), "-") < 2) return true;
  UsageError(command, "standaardinvoer kan maar een keer worden gelezen");
  return false;
}
