// The outputs of km3712-tool, written whole or not at all. Every failure is
// reported with the file's name before false is returned.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files/dos_names.h"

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
// directory, left by a process that was killed, are removed first. A device
// or a pipe (/dev/null, /dev/stdout, a FIFO) has no name to take: it gets
// its bytes as standard output does, after the files.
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
  std::vector<std::pair<std::string, std::string>> devices_;  // path, bytes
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
