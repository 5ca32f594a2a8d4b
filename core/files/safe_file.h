// Writing a file without ever destroying the one it replaces: the new
// contents go to a temporary file in the same directory, are flushed to disk
// and only then take the file's name. Plain POSIX, no screen: the
// command-line tool writes its outputs the same way.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The steps of a save, in the order they run. An unnamed temporary file is
// tried first; where the file system has none, a named one is made instead.
enum class SaveStep { CreateUnnamed, CreateNamed, Write, Sync, Link, Close, Rename };

// For tests: asked before each step; false makes the step fail as an I/O
// error would. Null lets every step run.
using SaveStepCheck = bool (*)(SaveStep step);

struct stat;

// DOS has a read-only attribute and no superuser: a file or directory
// without any write permission is read-only, whoever runs the program.
bool ReadOnlyFile(const struct stat& st);

// One new version of a file: Open, Write as often as needed, then Commit.
// Until Commit has succeeded the old file stays as it was; a file that is
// destroyed, or a failed step, leaves no temporary file behind.
//
// A replaced file keeps its permissions and, where allowed, its owner; a
// save through a symbolic link replaces the file the link points to. A
// read-only file or directory (no write permission for anyone) is never
// written, whoever runs the program, as DOS had no superuser.
class SafeFile {
 public:
  explicit SafeFile(SaveStepCheck check = nullptr) : check_(check) {}
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;
  ~SafeFile() { Abort(); }

  // Starts the new version of path (the name on disk). A new file gets
  // createMode less the umask. False when path may not be written or no
  // temporary file can be made. With mayReplace false the file must be new,
  // and Commit fails rather than replace one that appeared meanwhile.
  bool Open(const std::string& path, mode_t createMode = 0666, bool mayReplace = true);
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Flushes the contents to disk and gives them the file's name. False on
  // any failure, the old file then whole. The same as Prepare, then Finish.
  bool Commit();
  // The contents flushed to disk under the temporary's name, and the file
  // closed: many can wait so, with no descriptor held, for Finish.
  bool Prepare();
  // After Prepare: the file takes its name.
  bool Finish();
  // Drops the new version; the old file stays.
  void Abort();

 private:
  bool TakeLook(int fd) const;
  bool LinkUnnamed();
  bool CopyIntoNamed();
  bool CloseNamed();
  bool StepRuns(SaveStep step) const { return check_ == nullptr || check_(step); }

  SaveStepCheck check_;
  int fd_ = -1;
  bool named_ = false;
  std::string temporary_;  // the name of the temporary file, once it has one
  std::string path_;       // the file to replace, links followed
  std::string dir_;
  bool replacing_ = false;
  bool mayReplace_ = true;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  mode_t mode_ = 0;
};

// The whole of a file in one go, as SafeFile does it.
bool WriteFileSafely(const std::string& path, const void* data, std::size_t size,
                     mode_t createMode = 0666, bool mayReplace = true,
                     SaveStepCheck check = nullptr);

// A temporary file that a process of this program named and left behind when
// it was killed: named in the program's exact pattern, for this host and a
// process gone from here, no writer's lock on it, and untouched for minutes.
// Such files in dir are removed; those of processes still running (here or
// unseen, in another PID namespace), of other machines, of other users and
// files of the user's that only look alike are left alone. Returns how many
// went, or -1 (errno set) when dir cannot be listed.
int RemoveStaleTemporaries(const std::string& dir = ".");

class FolderIndex;
// The same, with the names of dir from index, which forgets those removed.
int RemoveStaleTemporaries(const std::string& dir, FolderIndex& index);

// For tests: whether name is one of the temporary file names this program
// gives, and the process it names.
bool ParseTemporaryName(std::string_view name, long& pid, std::string& host);
