/*
 * Reads the test-channel files a channel table needs and, once an image is built from them, words
 * the warning about a direction left without test channels. ReadTestFiles fills a TestFileSet
 * whose arrays share one index, the file number from NeededTestFile. TestFileWarning looks up that
 * same number in the set, so it needs the set the build was made from.
 */
#include "tool/test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/list_file_access.h"
#include "core/files/safe_file.h"
#include "tool/messages.h"
#include "tool/tool_inputs.h"

namespace {

// F5 opens a test-channel file for reading and writing, so that one it may
// not write counts as not available; the tool takes the same files.
std::string UnwritableTestFile(const std::string& path, int error) {
  struct stat st;
  // An empty answer leaves the wording to ReadProblem: the path cannot be examined or is no
  // regular file.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const char* why = nullptr;
  // The file system comes first: on a read-only one the mode bits are not the cause. EACCES counts
  // here only if the file can be read; otherwise the trouble is not just writing.
  if (error == EROFS)
    why = "staat op een alleen-lezen bestandssysteem";
  else if (ReadOnlyFile(st))
    why = "is alleen-lezen";
  else if (error == EACCES && access(path.c_str(), R_OK) == 0)
    why = "is voor deze gebruiker alleen-lezen";
  if (why == nullptr) return {};
  return std::string(why) + "; F5 gebruikt zo'n testkanaalbestand niet";
}

}  // namespace

TestFileSet ReadTestFiles(const std::string& dir, const ChannelTableRecord& table,
                          FolderIndex& folders) {
  TestFileSet set;
  for (const bool receive : {false, true}) {
    const int needed = NeededTestFile(table, receive);
    // Both directions can need the same file. A path filled in by the transmit round then makes
    // the receive round skip it.
    if (needed < 0 || !set.paths[needed].empty()) continue;
    const std::string path = dir == "." ? TestFileNames[needed] : dir + "/" + TestFileNames[needed];
    UnlistedFolder unlisted;
    set.paths[needed] = FindGivenPath(path, folders, &unlisted);
    TestChannelFile& file = set.files[needed];
    file.read = ReadChannelPairsAt(set.paths[needed], file.pairs, ChannelCount,
                                   LongerFile::FirstPairs, ListAccess::ReadWrite);
    // Kept at once, since the stat and access calls in UnwritableTestFile can overwrite errno.
    const int error = errno;
    if (file.read == ListFileRead::Missing) {
      set.problems[needed] = UnwritableTestFile(set.paths[needed], error);
      set.unused[needed] = !set.problems[needed].empty();
    }
    // A reason found by UnwritableTestFile stands; the general wording fills in for the other
    // failures.
    if (file.read != ListFileRead::Ok && set.problems[needed].empty())
      set.problems[needed] = ReadProblem(set.paths[needed], file.read, error, unlisted);
  }
  return set;
}

std::optional<std::pair<std::string, std::string>> TestFileWarning(const EpromBuild& build,
                                                                   const TestFileSet& tests,
                                                                   const std::string& list) {
  const TestUse* failed = build.FailedTest();
  if (!failed) return std::nullopt;
  // FailedTest points into build, so comparing addresses tells the direction. When it is transmit
  // and receive was skipped too, one message covers both.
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
