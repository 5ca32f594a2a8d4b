// File names as the screens know them, in the PC's code page and without
// regard to case as on DOS, against the names on disk, in UTF-8 and
// case-sensitive.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What a name on disk shows in place of a character the code page lacks
// (or of a byte that is not UTF-8).
constexpr char NameStandIn = '?';

// A code-page name as it goes to disk: each character in UTF-8.
std::string DiskName(std::string_view shown);

// A name on disk as the screen shows it: each character in the code page,
// NameStandIn where it has none.
std::string ShownName(std::string_view disk);

// The entries of dir ("" or "." for the current directory), without "." and
// "..", in the order the folder gives them. False, with errno set and no
// names, where it cannot be opened or read to its end: a listing cut short
// (EOVERFLOW, an I/O error) is never taken for the whole folder.
bool ReadFolder(const std::string& dir, std::vector<std::string>& names);

// For tests: the call that gives a folder's next entry, as readdir does;
// null for readdir itself.
using FolderEntryReader = dirent* (*)(DIR*);
void SetFolderEntryReader(FolderEntryReader reader);

// A folder whose names could not be read, so that a name in it was looked
// for in its exact case only: its path on disk and errno then.
struct UnlistedFolder {
  std::string path;
  int error = 0;  // 0: every folder on the way was listed
};

// The names of folders, each read from disk once and kept: for a program
// that runs briefly in folders that others leave alone meanwhile, such as
// the tool, where reading a crowded folder once per lookup costs more than
// the work itself. Whatever the program creates or removes there it says
// with Add and Remove. The screens keep none: their folders change between
// one screen and the next, so they look on disk afresh each time.
class FolderIndex {
 public:
  // The names of the entries of dir as ReadFolder gives them, read at the
  // first ask; null (errno set) when dir cannot be read.
  const std::vector<std::string>* Names(const std::string& dir);
  // The entries of dir whose shown name is shown, the case of A-Z aside,
  // each in name order: those whose shown name goes back to their own on
  // disk, and apart those that show stand-ins.
  struct Matches {
    std::vector<std::string> exact;     // the shown name is the name on disk
    std::vector<std::string> standIns;  // found only by what they show
    int unlisted = 0;                   // errno where dir could not be read
  };
  Matches Lookup(const std::string& dir, std::string_view shown);
  // A file the program has given this path (or removed), so that a lookup
  // of a folder already read sees it.
  void Add(const std::string& path);
  void Remove(const std::string& path);

 private:
  struct Folder {
    std::vector<std::string> names;
    // Each name's place by the hash of its lookup key (its shown form with
    // A-Z in lower case), sorted; made at the first lookup, as a clean-up
    // alone needs none.
    std::vector<std::pair<std::uint64_t, std::size_t>> byKey;
    bool keyed = false;
  };
  Folder* Read(const std::string& dir);
  Folder* Known(const std::string& dir);
  using FolderId = std::pair<dev_t, ino_t>;  // device and inode
  std::map<FolderId, Folder> folders_;
};

enum class EntryKind {
  Folder,  // a directory, or a link to one
  File,    // anything, an ordinary file before other kinds
  Any,     // any entry at all, a dangling link included
};

// The entry of the directory prefix (a path on disk ending in '/', or "" for
// the current directory) that the shown name stands for, whatever the case:
// the name in its exact case first, else the first in name order. A name
// that shows stand-ins is found by its shown form only when exactly one
// entry fits. Nothing when no entry of that kind fits. With an index, the
// names of the folder come from it; the entries are still looked at on disk.
// Where the folder cannot be listed, unlisted (when given and still clear)
// says so.
std::optional<std::string> FindEntry(const std::string& prefix, std::string_view shown,
                                     EntryKind kind, FolderIndex* index = nullptr,
                                     UnlistedFolder* unlisted = nullptr);

// The path on disk of a typed path: every folder and the file found as
// FindEntry finds them. From a part that is not found on, the rest is the
// name as built, so that opening it fails or creates it there. unlisted,
// when given, names the first folder on the way that could not be listed.
std::string FindOnDisk(std::string_view typed, UnlistedFolder* unlisted = nullptr);
std::string FindOnDisk(std::string_view typed, FolderIndex& index,
                       UnlistedFolder* unlisted = nullptr);

// A path given on the command line, as it stands on disk: a part with a
// byte above 127 is taken as the bytes it is (the shell gave them so); a
// plain ASCII part is found whatever its case, as FindOnDisk finds it.
std::string FindGivenPath(std::string_view given, UnlistedFolder* unlisted = nullptr);
std::string FindGivenPath(std::string_view given, FolderIndex& index,
                          UnlistedFolder* unlisted = nullptr);

// The folder of a path ("." where it names none, "/" for the root) and its
// last part.
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);

// The list files of the current directory as the load screen lists them:
// ordinary files, not hidden, whose name ends in ".km3" in any case; shown
// in capitals without the extension and sorted, so that the listing reads
// the same every time. Nothing (errno set) when the directory cannot be read.
std::optional<std::vector<std::string>> ListFileNames();
