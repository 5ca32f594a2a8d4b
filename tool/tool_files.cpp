#include "tool/tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/files/dos_names.h"
#include "core/files/list_file_access.h"
#include "core/files/safe_file.h"
#include "tool/messages.h"

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

enum class WholeRead { Ok, TooLarge, Failed };

// Appends what path ("-": standard input) holds, up to limit bytes; errno
// says why on Failed.
WholeRead ReadUpTo(const std::string& path, std::string& bytes, std::size_t limit) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return WholeRead::Failed;
  WholeRead result = WholeRead::Ok;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      result = WholeRead::Failed;
      break;
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > limit) {
      result = WholeRead::TooLarge;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  const int error = errno;
  if (!standardInput) close(fd);
  errno = error;
  return result;
}

// Why a list or test-channel file gave nothing.
std::string ReadProblem(const std::string& path, ListFileRead read, int error) {
  if (read == ListFileRead::Missing) {
    if (error == EINVAL) return "is geen gewoon bestand";
    return ErrorText(error);
  }
  struct stat st;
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
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const char* why = nullptr;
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
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is een map";
    if (!S_ISREG(st.st_mode)) return "is geen gewoon bestand";
    if (ReadOnlyFile(st)) return "is alleen-lezen";
    if (access(path.c_str(), W_OK) != 0)
      return errno == EROFS ? "staat op een alleen-lezen bestandssysteem" : "is alleen-lezen";
  }
  const std::string dir = DirectoryOf(path);
  if (stat(dir.c_str(), &st) != 0) return "map " + MessageName(dir) + " bestaat niet";
  if (!S_ISDIR(st.st_mode)) return MessageName(dir) + " is geen map";
  if (ReadOnlyFile(st)) return "map " + MessageName(dir) + " is niet schrijfbaar";
  if (access(dir.c_str(), W_OK | X_OK) != 0)
    return "map " + MessageName(dir) +
           (errno == EROFS ? " staat op een alleen-lezen bestandssysteem" : " is niet schrijfbaar");
  return error != 0 ? ErrorText(error) : "onbekende fout";
}

bool WriteStandardOutput(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    ReportOutputFailure(errno);
    return false;
  }
  return FlushStandardOutput();
}

}  // namespace

bool ReadListArgument(const std::string& path, ChannelTableRecord& table) {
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
    if (ParseListFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), table) !=
        ListFileRead::Ok) {
      Report(path, "is geen lijstbestand: " + std::to_string(bytes.size()) +
                       " bytes, geen veelvoud van 12");
      return false;
    }
    return true;
  }
  std::vector<ChannelPair> pairs;
  const std::string disk = FindGivenPath(path);
  const ListFileRead read =
      ReadChannelPairsAt(disk, pairs, ChannelCount, LongerFile::Invalid, ListAccess::ReadOnly);
  const int error = errno;
  if (read != ListFileRead::Ok) {
    Report(path, ReadProblem(disk, read, error));
    return false;
  }
  table = ChannelTableRecord{};
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    table.TxFreq[k] = pairs[k][0];
    table.RxFreq[k] = pairs[k][1];
  }
  return true;
}

TestFileSet ReadTestFiles(const std::string& dir, const ChannelTableRecord& table) {
  TestFileSet set;
  for (const bool receive : {false, true}) {
    const int needed = NeededTestFile(table, receive);
    if (needed < 0 || !set.paths[needed].empty()) continue;
    const std::string path = dir == "." ? TestFileNames[needed] : dir + "/" + TestFileNames[needed];
    set.paths[needed] = FindGivenPath(path);
    TestChannelFile& file = set.files[needed];
    file.read = ReadChannelPairsAt(set.paths[needed], file.pairs, ChannelCount,
                                   LongerFile::FirstPairs, ListAccess::ReadWrite);
    const int error = errno;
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
  const TestUse* failed = build.FailedTest();
  if (!failed) return std::nullopt;
  const bool both = failed == &build.transmit && build.receive.slots == TestSlots::Skipped;
  return std::make_pair(
      tests.paths[failed->file],
      tests.problems[failed->file] + "; de testkanalen voor " +
          (both ? "zenden en ontvangen" : DirectionName(failed == &build.receive)) + " van " +
          list + " blijven leeg");
}

ToolOption TestDirOption(std::optional<std::string>& target, const char* help) {
  return TextOption(0, "test-dir", "MAP", target, help);
}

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

bool StandardInputOnce(const ToolCommand& command, const std::vector<std::string>& inputs) {
  if (std::count(inputs.begin(), inputs.end(), "-") < 2) return true;
  UsageError(command, "standaardinvoer kan maar een keer worden gelezen");
  return false;
}

bool WriteOutputs(const std::vector<ToolOutput>& outputs) {
  std::vector<std::unique_ptr<SafeFile>> files;
  for (const ToolOutput& output : outputs) {
    files.push_back(std::make_unique<SafeFile>());
    if (output.path == "-") continue;
    errno = 0;
    if (!files.back()->Open(output.path) || !files.back()->Write(output.bytes)) {
      const int error = errno;
      Report(output.path, "kan niet worden geschreven: " + WriteProblem(output.path, error));
      return false;  // the files opened so far are dropped: nothing written
    }
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].path == "-") {
      if (!WriteStandardOutput(outputs[i].bytes)) return false;
      continue;
    }
    errno = 0;
    if (!files[i]->Commit()) {
      Report(outputs[i].path,
             "kan niet worden geschreven: " + WriteProblem(outputs[i].path, errno));
      return false;
    }
  }
  return true;
}

std::string ListBaseName(const std::string& path) {
  std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (base.size() > 4 && EndsWithIgnoringCase(base, ".km3")) base.resize(base.size() - 4);
  return base;
}
