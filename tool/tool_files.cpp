/*
 * Carries the command line's files in and out. Reading goes through one loop that hands over
 * pieces of a file or of standard input, while lists and test-channel files named on disk are
 * looked up through the caller's FolderIndex. When a read or write fails, the helpers look at the
 * file system afresh and turn the errno and what they find into a Dutch reason for the message, so
 * errno has to be saved before anything else can change it. Outputs collect in an OutputBatch: Add
 * prepares each one, and Commit then gives the files their names in order and prints standard
 * output last.
 */
#include "tool/tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "core/files/dos_names.h"
#include "core/files/list_file_access.h"
#include "core/files/safe_file.h"
#include "tool/messages.h"

namespace {

// Hands take what path ("-": standard input) holds, piece by piece, until
// take returns false or the file ends; 0, or the errno of the open or read
// that failed.
int FeedFile(const std::string& path, const std::function<bool(std::string_view)>& take) {
  const bool standardInput = path == "-";
  // O_NOCTTY keeps a terminal device named as input from becoming the controlling terminal of the
  // process.
  const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  int error = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // A signal can interrupt a read before any byte came; that is no failure, so the read is tried
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    // At the end of the file got is 0 and take is not called, so an empty file gives 0 without a
    // single call. A stop by take also returns 0: the caller must remember itself why it stopped.
    if (got <= 0 || !take(std::string_view(buffer, static_cast<std::size_t>(got)))) break;
  }
  if (!standardInput) close(fd);
  return error;
}

// TooLarge stands apart from Failed because no errno goes with it: only after Failed may a caller
// read errno.
enum class WholeRead { Ok, TooLarge, Failed };

// Appends what path ("-": standard input) holds, up to limit bytes; errno
// says why on Failed.
WholeRead ReadUpTo(const std::string& path, std::string& bytes, std::size_t limit) {
  bool tooLarge = false;
  const int error = FeedFile(path, [&](std::string_view piece) {
    // The limit counts what bytes held before the call too. A piece that would pass it is dropped
    // whole: with a limit of 100000, two full pieces of 65536 leave 65536 bytes and TooLarge,
    // while exactly 100000 bytes are still accepted.
    tooLarge = bytes.size() + piece.size() > limit;
    if (!tooLarge) bytes.append(piece);
    return !tooLarge;
  });
  if (error == 0) return tooLarge ? WholeRead::TooLarge : WholeRead::Ok;
  // Set again from the saved value, since the close after a failed read may have changed errno.
  errno = error;
  return WholeRead::Failed;
}

// Why a list or test-channel file gave nothing.
std::string ReadProblem(const std::string& path, ListFileRead read, int error) {
  // error must be the errno saved straight after the read: it alone tells a file that is not a
  // regular one (EINVAL) from the other reasons for Missing.
  if (read == ListFileRead::Missing) {
    if (error == EINVAL) return "is geen gewoon bestand";
    return ErrorText(error);
  }
  struct stat st;
  // The size is asked again, because the read result does not carry it. The remainder is tested
  // first: 1538 bytes leave 2 after division by 12 and are reported as no multiple, although they
  // also pass 128 channels; 1548 bytes, 129 whole pairs, are reported as too many.
  if (stat(path.c_str(), &st) == 0) {
    const long long size = st.st_size;
    if (size % ListPairBytes != 0)
      return "is geen lijstbestand: " + std::to_string(size) + " bytes, geen veelvoud van 12";
    if (size > ListFileBytes)
      return "is geen lijstbestand: " + std::to_string(size) + " bytes, meer dan 128 kanalen";
  }
  return "kan niet worden gelezen";
}

// F5 opens a test-channel file for reading and writing, so that one it may
// not write counts as not available; the tool takes the same files.
std::string UnwritableTestFile(const std::string& path, int error) {
  // An empty result means that writing was not the obstacle. ReadTestFiles relies on this to
  // choose between marking the file as unused and asking ReadProblem for another reason.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const char* why = nullptr;
  // A read-only file system comes first, as the file's own mode says nothing about it. The last
  // case needs both EACCES and a file this user can read: then only the right to write is lacking.
  if (error == EROFS)
    why = "staat op een alleen-lezen bestandssysteem";
  else if (ReadOnlyFile(st))
    why = "is alleen-lezen";
  else if (error == EACCES && access(path.c_str(), R_OK) == 0)
    why = "is voor deze gebruiker alleen-lezen";
  if (why == nullptr) return {};
  return std::string(why) + "; F5 gebruikt zo'n testkanaalbestand niet";
}

// Why a file cannot take the new contents, seen from outside.
std::string WriteProblem(const std::string& path, int error) {
  // Works from the path itself to its folder and falls back on the errno last, so that the message
  // names the most concrete obstacle still to be seen.
  struct stat st;
  // lstat looks at the link itself and stat at its target; only the two together show a link that
  // leads nowhere.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) {
    char target[4096];
    // readlink writes no closing zero, so the text is cut by the returned length; a failure (-1)
    // gives an empty name.
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    return "is een symbolische koppeling naar " +
           MessageName(
               std::string_view(target, length > 0 ? static_cast<std::size_t>(length) : 0)) +
           ", dat niet bestaat";
  }
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is een map";
    if (!S_ISREG(st.st_mode)) return "is geen gewoon bestand";
    if (ReadOnlyFile(st)) return "is alleen-lezen";
    if (access(path.c_str(), W_OK) != 0)
      return errno == EROFS ? "staat op een alleen-lezen bestandssysteem" : "is alleen-lezen";
  }
  // Reached when path does not exist or can itself be written. The folder matters in both cases,
  // because the new contents first go to a temporary file there.
  const std::string dir = FolderOf(path);
  if (stat(dir.c_str(), &st) != 0) return "map " + MessageName(dir) + " bestaat niet";
  if (!S_ISDIR(st.st_mode)) return MessageName(dir) + " is geen map";
  if (ReadOnlyFile(st)) return "map " + MessageName(dir) + " is niet schrijfbaar";
  // Making a name in a folder takes both write and search permission.
  if (access(dir.c_str(), W_OK | X_OK) != 0)
    return "map " + MessageName(dir) +
           (errno == EROFS ? " staat op een alleen-lezen bestandssysteem" : " is niet schrijfbaar");
  // The callers set errno to 0 before they try, so 0 here means that no system call gave a reason.
  return error != 0 ? ErrorText(error) : "onbekende fout";
}

// fwrite may only have filled the buffer, so success also needs the flush: a full disk may not
// show before that.
bool WriteStandardOutput(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    ReportOutputFailure(errno);
    return false;
  }
  return FlushStandardOutput();
}

}  // namespace

// Standard input is read as bytes and parsed here, while a named file arrives as pairs. After
// false the table may be untouched or already reset, so it must not be used.
bool ReadListArgument(const std::string& path, ChannelTableRecord& table, FolderIndex& folders) {
  if (path == "-") {
    std::string bytes;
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
    table = ChannelTableRecord{};
    // Too many bytes were refused above, so what is refused here is reported as a broken last
    // pair: 100 bytes are 8 pairs of 12 and 4 bytes over.
    if (ParseListFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), table) !=
        ListFileRead::Ok) {
      Report(path, "is geen lijstbestand: " + std::to_string(bytes.size()) +
                       " bytes, geen veelvoud van 12");
      return false;
    }
    return true;
  }
  std::vector<ChannelPair> pairs;
  const std::string disk = FindGivenPath(path, folders);
  const ListFileRead read =
      ReadChannelPairsAt(disk, pairs, ChannelCount, LongerFile::Invalid, ListAccess::ReadOnly);
  // Saved at once: the calls that build the message may overwrite errno.
  const int error = errno;
  if (read != ListFileRead::Ok) {
    Report(path, ReadProblem(disk, read, error));
    return false;
  }
  // Starts from a fresh table, so that channels past the end of a short list keep nothing of an
  // earlier one. In each pair the transmit frequency comes first.
  table = ChannelTableRecord{};
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    table.TxFreq[k] = pairs[k][0];
    table.RxFreq[k] = pairs[k][1];
  }
  return true;
}

TestFileSet ReadTestFiles(const std::string& dir, const ChannelTableRecord& table,
                          FolderIndex& folders) {
  TestFileSet set;
  for (const bool receive : {false, true}) {
    const int needed = NeededTestFile(table, receive);
    // A negative number means that this direction needs no file. When both directions need the
    // same one, its path is already filled in on the second round and the file is read once.
    if (needed < 0 || !set.paths[needed].empty()) continue;
    const std::string path = dir == "." ? TestFileNames[needed] : dir + "/" + TestFileNames[needed];
    set.paths[needed] = FindGivenPath(path, folders);
    TestChannelFile& file = set.files[needed];
    // Unlike a list, a test-channel file that is too long is not refused: its first pairs are
    // used. It is opened for writing too, though nothing is written here.
    file.read = ReadChannelPairsAt(set.paths[needed], file.pairs, ChannelCount,
                                   LongerFile::FirstPairs, ListAccess::ReadWrite);
    const int error = errno;
    // Missing also covers a file that is there but cannot be opened for writing. Only such a file
    // becomes unused; for other failures problems is still empty and ReadProblem fills it below.
    if (file.read == ListFileRead::Missing) {
      set.problems[needed] = UnwritableTestFile(set.paths[needed], error);
      set.unused[needed] = !set.problems[needed].empty();
    }
    if (file.read != ListFileRead::Ok && set.problems[needed].empty())
      set.problems[needed] = ReadProblem(set.paths[needed], file.read, error);
  }
  return set;
}

std::optional<std::pair<std::string, std::string>> TestFileWarning(const EpromBuild& build,
                                                                   const TestFileSet& tests,
                                                                   const std::string& list) {
  // failed is compared by address with the members of build, so it must point into this same
  // build. Its file number indexes tests, which must be the set the build was made from.
  const TestUse* failed = build.FailedTest();
  if (!failed) return std::nullopt;
  // One message serves both directions when transmit failed and receive was skipped.
  const bool both = failed == &build.transmit && build.receive.slots == TestSlots::Skipped;
  return std::make_pair(
      tests.paths[failed->file],
      tests.problems[failed->file] + "; de testkanalen voor " +
          (both ? "zenden en ontvangen" : DirectionName(failed == &build.receive)) + " van " +
          MessageName(list) + " blijven leeg");
}

ToolOption TestDirOption(std::optional<std::string>& target, const char* help) {
  return TextOption(0, "test-dir", "MAP", target, help);
}

// stat follows links, so a link to a directory passes.
bool CheckDirectory(const std::string& path) {
  struct stat st;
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

bool ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit,
                   std::string_view tooLargeFor) {
  // ReadUpTo appends and counts what is already there against the limit. After false, bytes may
  // hold the first part of the file.
  bytes.clear();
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

// A stop by take counts as success. Pieces handed over before a read error cannot be taken back,
// so what take gathered is complete only if the result is true and take did not stop early.
bool ReadInPieces(const std::string& path, const std::function<bool(std::string_view)>& take) {
  const int error = FeedFile(path, take);
  if (error != 0) Report(path, ErrorText(error));
  return error == 0;
}

bool StandardInputOnce(const ToolCommand& command, const std::vector<std::string>& inputs) {
  if (std::count(inputs.begin(), inputs.end(), "-") < 2) return true;
  UsageError(command, "standaardinvoer kan maar een keer worden gelezen");
  return false;
}

// Defined here, so that the header needs no SafeFile.
struct OutputBatch::Pending {
  std::string path;
  SafeFile file;
};

OutputBatch::OutputBatch(FolderIndex& folders) : folders_(folders) {}
// Stands after Pending because destroying the unique_ptrs needs the complete type.
OutputBatch::~OutputBatch() = default;

bool OutputBatch::Add(const std::string& path, std::string_view bytes) {
  if (path == "-") {
    standardOutput_.append(bytes);
    toStandardOutput_ = true;
    return true;
  }
  const std::string dir = FolderOf(path);
  // Folders are compared as text: "out" and "./out" are each cleaned once.
  if (std::find(cleanedDirs_.begin(), cleanedDirs_.end(), dir) == cleanedDirs_.end()) {
    RemoveStaleTemporaries(dir, folders_);
    cleanedDirs_.push_back(dir);
  }
  // Listed before it is opened, so that the Abort loop below reaches the failing file as well.
  files_.push_back(std::unique_ptr<Pending>(new Pending{path, SafeFile()}));
  Pending* pending = files_.back().get();
  // Without this an errno left by an earlier call could be reported as the reason.
  errno = 0;
  if (!pending->file.Open(path) || !pending->file.Write(bytes) || !pending->file.Prepare()) {
    Report(path, "kan niet worden geschreven: " + WriteProblem(path, errno));
    for (const auto& p : files_) p->file.Abort();
    return false;
  }
  return true;
}

// Bytes can be taken over only while nothing is waiting for standard output; later ones are
// appended by the other Add, which keeps their order.
bool OutputBatch::Add(const std::string& path, std::string&& bytes) {
  if (path != "-" || toStandardOutput_) return Add(path, std::string_view(bytes));
  standardOutput_ = std::move(bytes);
  toStandardOutput_ = true;
  return true;
}

// Files get their names in the order of Add. If the second of a, b and c fails, a keeps its new
// contents, b and c are aborted, and the message lists a as replaced and b and c as not.
bool OutputBatch::Commit() {
  std::string replaced;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    errno = 0;
    if (files_[i]->file.Finish()) {
      // The index was read before this name existed; adding it lets later lookups in the run find
      // the file.
      folders_.Add(files_[i]->path);
      replaced += (replaced.empty() ? "" : ", ") + MessageName(files_[i]->path);
      continue;
    }
    // Kept before the Abort calls, which may change errno.
    const int error = errno;
    std::string notReplaced;
    for (std::size_t k = i; k < files_.size(); ++k) {
      files_[k]->file.Abort();
      notReplaced += (notReplaced.empty() ? "" : ", ") + MessageName(files_[k]->path);
    }
    Report(files_[i]->path, "kan niet worden geschreven: " + WriteProblem(files_[i]->path, error) +
                                (replaced.empty() ? std::string()
                                                  : "; wel vervangen: " + replaced +
                                                        "; niet vervangen: " + notReplaced));
    return false;
  }
  // Standard output last: a file that cannot take its name leaves nothing
  // printed.
  if (toStandardOutput_ && !WriteStandardOutput(standardOutput_)) {
    // The files already have their new names and keep them, so the user is told which ones.
    if (!replaced.empty()) Report(StandardOutputName, "wel vervangen: " + replaced);
    return false;
  }
  return true;
}

bool WriteOutputs(const std::vector<ToolOutput>& outputs, FolderIndex& folders) {
  OutputBatch batch(folders);
  for (const ToolOutput& output : outputs)
    if (!batch.Add(output.path, output.bytes)) return false;
  return batch.Commit();
}

namespace {

// The same file for the system: its device and inode where it exists, else
// its folder resolved and its name.
std::string FileKey(const std::string& path) {
  // The prefixes "i" and "p" keep the two kinds of key apart. An existing file gets the same key
  // through a hard or symbolic link; for a new one "out/x" and "./out/x" meet in the resolved
  // folder.
  struct stat st;
  if (stat(path.c_str(), &st) == 0)
    return "i" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  const std::string dir = FolderOf(path);
  // realpath gives null when the folder cannot be resolved; its text then serves as it stands.
  // Otherwise the result is allocated and has to be freed.
  char* real = realpath(dir.c_str(), nullptr);
  std::string key = "p" + std::string(real ? real : dir) + "/" + BaseOf(path);
  std::free(real);
  return key;
}

}  // namespace

bool DistinctOutputs(const std::vector<std::string>& outputs,
                     const std::vector<std::string>& inputs, FolderIndex& folders) {
  // Each file by its key, with the output that names it (null: an input).
  std::unordered_map<std::string, const std::string*> seen;
  // Inputs are looked up as the reading code finds them, whatever their case. The same input twice
  // is no error: the second emplace changes nothing.
  for (const std::string& input : inputs)
    if (input != "-") seen.emplace(FileKey(FindGivenPath(input, folders)), nullptr);
  for (const std::string& output : outputs) {
    if (output == "-") continue;
    // emplace leaves an existing entry alone, so at then shows who named the file first. The
    // stored pointers lead into outputs, which does not change during the loop.
    const auto [at, added] = seen.emplace(FileKey(output), &output);
    if (added) continue;
    Report(output, at->second ? "is hetzelfde bestand als " + MessageName(*at->second) +
                                    ": twee uitvoeren kunnen niet in een bestand"
                              : "is ook de invoer: kies een ander uitvoerbestand");
    return false;
  }
  return true;
}

std::string ListBaseName(const std::string& path) {
  std::string base = BaseOf(path);
  // The length test keeps a file called just ".km3" from ending up with an empty name; "LIST.KM3"
  // goes from 8 to 4 characters.
  if (base.size() > 4 && EndsWithIgnoringCase(base, ".km3")) base.resize(base.size() - 4);
  return base;
}
