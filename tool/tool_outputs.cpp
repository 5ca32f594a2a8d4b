/*
 * Collects a command's outputs and replaces existing files only once all of them are prepared.
 * OutputBatch::Add sorts each output by path: standard output and devices are buffered in memory,
 * other files go through a SafeFile that is written and prepared at once. Commit then finishes the
 * files in the order they were added, writes the devices and ends with standard output.
 * DistinctOutputs is separate and compares paths before anything is written.
 */
#include "tool/tool_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "core/files/safe_file.h"
#include "core/text/ascii.h"
#include "tool/messages.h"

namespace {

// Why a file cannot take the new contents, seen from outside.
std::string WriteProblem(const std::string& path, int error) {
  struct stat st;
  // lstat sees the link itself and stat follows it, so this holds only for a link whose target
  // cannot be reached.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) {
    char target[4096];
    // readlink adds no terminating zero, so the length travels with the buffer; a failure (-1)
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
  // Nothing wrong with the file itself, or no file yet: the folder is next, since a replacement
  // needs a new entry there, which takes both write and search permission.
  const std::string dir = FolderOf(path);
  if (stat(dir.c_str(), &st) != 0) return "map " + MessageName(dir) + " bestaat niet";
  if (!S_ISDIR(st.st_mode)) return MessageName(dir) + " is geen map";
  if (ReadOnlyFile(st)) return "map " + MessageName(dir) + " is niet schrijfbaar";
  if (access(dir.c_str(), W_OK | X_OK) != 0)
    return "map " + MessageName(dir) +
           (errno == EROFS ? " staat op een alleen-lezen bestandssysteem" : " is niet schrijfbaar");
  // The caller's errno counts only when no check above explains the failure; 0 means that no call
  // left one.
  return error != 0 ? ErrorText(error) : "onbekende fout";
}

// A character device or a pipe, which takes bytes but no new name.
bool IsDeviceOrPipe(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a device counts as one; a path that does not exist is treated
  // as a file to be made.
  return stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// The whole of bytes into the device or pipe at path; errno on failure.
bool WriteDevice(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  // write may take fewer bytes than asked: of 10 bytes with 4 taken, the next round offers the
  // last 6. An interrupted call is repeated from the same place.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so EIO stands in; the value is kept aside because close
      // may overwrite it.
      const int error = n < 0 ? errno : EIO;
      close(fd);
      errno = error;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return close(fd) == 0 || errno == EINTR;
}

bool WriteStandardOutput(const std::string& bytes) {
  // fwrite may leave bytes in the stdio buffer, so a full disk can show up only at the flush
  // below.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    ReportOutputFailure(errno);
    return false;
  }
  return FlushStandardOutput();
}

}  // namespace

struct OutputBatch::Pending {
  std::string path;
  SafeFile file;
};

OutputBatch::OutputBatch(FolderIndex& folders) : folders_(folders) {}
// Defined here and not in the header, because destroying the unique_ptrs needs the complete
// Pending.
OutputBatch::~OutputBatch() = default;

bool OutputBatch::Add(const std::string& path, std::string_view bytes) {
  if (path == "-") {
    // Several outputs to "-" are joined in the order they were added.
    standardOutput_.append(bytes);
    toStandardOutput_ = true;
    return true;
  }
  if (IsDeviceOrPipe(path)) {
    devices_.emplace_back(path, std::string(bytes));
    return true;
  }
  const std::string dir = FolderOf(path);
  // The clean-up of a folder comes before the first temporary file this batch opens there, and is
  // not repeated for later outputs in it.
  if (std::find(cleanedDirs_.begin(), cleanedDirs_.end(), dir) == cleanedDirs_.end()) {
    RemoveStaleTemporaries(dir, folders_);
    cleanedDirs_.push_back(dir);
  }
  // In the list before it is opened, so that the loop on failure aborts this file along with the
  // earlier ones.
  files_.push_back(std::unique_ptr<Pending>(new Pending{path, SafeFile()}));
  Pending* pending = files_.back().get();
  // Cleared so that a step failing without an errno is not explained by an older error.
  errno = 0;
  if (!pending->file.Open(path) || !pending->file.Write(bytes) || !pending->file.Prepare()) {
    Report(path, "kan niet worden geschreven: " + WriteProblem(path, errno));
    for (const auto& p : files_) p->file.Abort();
    return false;
  }
  return true;
}

bool OutputBatch::Add(const std::string& path, std::string&& bytes) {
  // Moving is right only for the first output to "-"; a later one must be appended, or the earlier
  // bytes would be lost.
  if (path != "-" || toStandardOutput_) return Add(path, std::string_view(bytes));
  standardOutput_ = std::move(bytes);
  toStandardOutput_ = true;
  return true;
}

bool OutputBatch::Commit() {
  std::string replaced;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    errno = 0;
    if (files_[i]->file.Finish()) {
      // The new name is made known to the shared index, so lookups later in the run can find it.
      folders_.Add(files_[i]->path);
      replaced += (replaced.empty() ? "" : ", ") + MessageName(files_[i]->path);
      continue;
    }
    // Kept before Abort and the string work below, which may change errno.
    const int error = errno;
    std::string notReplaced;
    // Starts at the failed file itself: with a, b and c where b fails, a is reported as replaced,
    // b and c as not. If the first fails, neither list is printed.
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
  // Devices wait until all files have their names, because bytes sent to them cannot be taken
  // back.
  for (const auto& [path, bytes] : devices_) {
    errno = 0;
    if (WriteDevice(path, bytes)) continue;
    Report(path, "kan niet worden geschreven: " + ErrorText(errno) +
                     (replaced.empty() ? std::string() : "; wel vervangen: " + replaced));
    return false;
  }
  // Standard output last: a file that cannot take its name leaves nothing
  // printed.
  if (toStandardOutput_ && !WriteStandardOutput(standardOutput_)) {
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
  // The prefixes "i" and "p" keep the two kinds of key apart. Hard links and symbolic links to one
  // file share an inode key; for a file not there yet, "x" and "./x" get the same path key.
  struct stat st;
  if (stat(path.c_str(), &st) == 0)
    return "i" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  const std::string dir = FolderOf(path);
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
  // Inputs go in first, with null; emplace keeps an existing entry, so an input named twice does
  // no harm.
  for (const std::string& input : inputs)
    if (input != "-") seen.emplace(FileKey(FindGivenPath(input, folders)), nullptr);
  for (const std::string& output : outputs) {
    if (output == "-") continue;
    // The pointer refers into outputs, which outlives the map. When the key was taken, it tells an
    // earlier output from an input.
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
  // A name that is just ".km3" keeps it, so the result does not become empty; "LIST.KM3" (8
  // characters) is cut to 4.
  if (base.size() > 4 && text::EndsWithIgnoringCase(base, ".km3")) base.resize(base.size() - 4);
  return base;
}
