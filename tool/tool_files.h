// The files of km3712-tool: lists and test-channel files read, outputs
// written whole or not at all. Every failure is reported with the file's
// name before false is returned.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files/dos_names.h"
#include "core/freq/channel_list.h"
#include "core/image/eprom_image.h"
#include "tool/tool_args.h"

// A list named on the command line: at most 128 whole channels. A read-only
// list is read (the image does not depend on it); the screens alone count it
// as absent.
//
// The tool reads each folder once a run: every lookup of a name whatever its
// case, and the clean-up of stale temporary files, goes through the one
// FolderIndex of the command, which the outputs it writes are added to.
bool ReadListArgument(const std::string& path, ChannelTableRecord& table, FolderIndex& folders);

// The test-channel files the table needs, read from dir and found whatever
// the case of their names, as F5 finds them. As F5 a file that may not be
// written is not used: the two programs make the same image of the same
// files.
struct TestFileSet {
  TestChannelFiles files;
  std::array<std::string, TestFileCount> paths;     // as shown in messages
  std::array<std::string, TestFileCount> problems;  // why a needed file gave nothing
  std::array<bool, TestFileCount> unused{};         // there, but F5 would not use it
};
TestFileSet ReadTestFiles(const std::string& dir, const ChannelTableRecord& table,
                          FolderIndex& folders);

// The message for the direction whose test-channel file gave nothing, as
// (file, text); none when every needed file was packed.
std::optional<std::pair<std::string, std::string>> TestFileWarning(const EpromBuild& build,
                                                                   const TestFileSet& tests,
                                                                   const std::string& list);

// --test-dir=MAP of the commands that build an image, with help.
ToolOption TestDirOption(std::optional<std::string>& target,
                         const char* help =
                             "waar VHF1TEST.KM3, VHF2TEST.KM3 en UHFTEST.KM3 staan\n"
                             "(standaard de huidige map)");

// False after a message when path is not a directory one can read.
bool CheckDirectory(const std::string& path);

// The whole of a file ("-": standard input), up to limit bytes; a longer
// one is refused as "is te groot voor " + tooLargeFor.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit,
                   std::string_view tooLargeFor);

// What path ("-": standard input) holds, piece by piece to take, until
// take returns false or the file ends. False after a message when it
// cannot be read.
bool ReadInPieces(const std::string& path, const std::function<bool(std::string_view)>& take);

// False after a usage message when "-" stands more than once among inputs:
// standard input can be read once.
bool StandardInputOnce(const ToolCommand& command, const std::vector<std::string>& inputs);

// False after a message when an output names the same file as another
// output or as an input (the same device and inode, or the same path once
// resolved): checked before anything is read. "-" is no file here.
bool DistinctOutputs(const std::vector<std::string>& outputs,
                     const std::vector<std::string>& inputs, FolderIndex& folders);

// The outputs of one command, written whole or not at all: each goes to a
// temporary file as soon as its bytes are known, is synced and closed (no
// descriptor stays open, whatever their number); Commit writes standard
// output, then gives every file its name. Until then every existing file
// stays as it was. Stale temporary files of this program in an output's
// directory, left by a process that was killed, are removed first.
class OutputBatch {
 public:
  explicit OutputBatch(FolderIndex& folders);
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;
  ~OutputBatch();

  // False after a message; then nothing is replaced.
  bool Add(const std::string& path, std::string_view bytes);
  // The same; standard output's bytes are taken over, not copied.
  bool Add(const std::string& path, std::string&& bytes);
  // False after a message that says which files were replaced and which not.
  bool Commit();

 private:
  struct Pending;
  FolderIndex& folders_;
  std::vector<std::unique_ptr<Pending>> files_;
  std::vector<std::string> cleanedDirs_;
  std::string standardOutput_;
  bool toStandardOutput_ = false;
};

struct ToolOutput {
  std::string path;  // "-" for standard output
  std::string bytes;
};

// The outputs through one OutputBatch.
bool WriteOutputs(const std::vector<ToolOutput>& outputs, FolderIndex& folders);

// "LIST" of "dir/LIST.km3", whatever the case of the extension.
std::string ListBaseName(const std::string& path);
