#include "core/files/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "core/text/ascii.h"
#include "core/text/cp437.h"
#include "core/text/utf8.h"

namespace {

bool PlainAscii(std::string_view part) {
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
}

// Printable ASCII shows as it is in the code page.
bool ShowsAsItIs(std::string_view name) {
  // A byte of 0x80 or more fails whether char is signed or not: it is either negative or above
  // 0x7F.
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsOrdinaryFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// stat follows links and lstat does not: a link to a directory fits Folder, and a dangling link
// still fits File and Any.
bool Fits(const std::string& path, EntryKind kind) {
  if (kind == EntryKind::Folder) return IsDirectory(path);
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Of several entries in name order, the one to take.
std::optional<std::string> Choose(const std::string& prefix, const std::vector<std::string>& names,
                                  EntryKind kind) {
  if (names.empty()) return std::nullopt;
  // If "A.KM3" is a directory and "a.km3" an ordinary file, File takes "a.km3" although "A.KM3"
  // sorts first.
  if (kind == EntryKind::File)
    for (const std::string& name : names)
      if (IsOrdinaryFile(prefix + name)) return name;
  return names.front();
}

FolderEntryReader entryReader = nullptr;

}  // namespace

void SetFolderEntryReader(FolderEntryReader reader) { entryReader = reader; }

bool ReadFolder(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
  if (stream == nullptr) return false;
  // readdir tells its end from its failure by errno alone.
  int error = 0;
  for (;;) {
    // Cleared before each call, since readdir leaves errno alone at the end of the folder and an
    // older value would pass for a failure.
    errno = 0;
    const dirent* entry = entryReader ? entryReader(stream) : readdir(stream);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(stream);
  if (error == 0) return true;
  names.clear();
  // Set after closedir, which may change errno; FindEntry and Lookup read it when this returns
  // false.
  errno = error;
  return false;
}

// Byte 0x82, an e with acute accent, becomes the two UTF-8 bytes C3 A9, so the result can be
// longer than the shown name.
std::string DiskName(std::string_view shown) {
  std::string disk;
  for (const char ch : shown) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 0x80)
      disk.push_back(ch);
    else
      text::AppendUtf8(disk, text::Cp437ToUnicode(byte));
  }
  return disk;
}

std::string ShownName(std::string_view disk) {
  std::string shown;
  for (std::size_t at = 0; at < disk.size();) {
    std::size_t length = 1;
    const std::optional<char32_t> c = text::DecodeUtf8(disk, at, length);
    at += length;
    // The glyphs of the control bytes were never characters of a name, nor
    // can they be typed.
    std::optional<std::uint8_t> byte;
    if (c) byte = text::UnicodeToCp437(*c);
    shown.push_back(byte && *byte >= 0x20 && *byte != 0x7F ? static_cast<char>(*byte)
                                                           : NameStandIn);
  }
  return shown;
}

namespace {

// The hash (FNV-1a) of a lookup key: a name's shown form with A-Z in lower
// case. Most names are plain ASCII and show as they are: for them no code
// page and no copy are needed.
std::uint64_t FoldedHash(std::string_view shown) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : shown) {
    hash ^= static_cast<std::uint8_t>(text::AsciiLower(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

std::uint64_t LookupHash(std::string_view disk) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : disk) {
    // The hash so far is dropped and the whole name hashed in its shown form. Both ways must fold
    // and hash alike, or Lookup would miss names.
    if (c < 0x20 || c >= 0x7F) return FoldedHash(ShownName(disk));
    hash ^= static_cast<std::uint8_t>(text::AsciiLower(c));
    hash *= 1099511628211ull;
  }
  return hash;  // shows as it is
}

}  // namespace

// Does not read the folder: null also means that it has not been read yet, and Add and Remove then
// have nothing to update.
FolderIndex::Folder* FolderIndex::Known(const std::string& dir) {
  struct stat st;
  if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return nullptr;
  const auto found = folders_.find({st.st_dev, st.st_ino});
  return found == folders_.end() ? nullptr : &found->second;
}

FolderIndex::Folder* FolderIndex::Read(const std::string& dir) {
  struct stat st;
  if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return nullptr;
  // The key is the directory itself, not its path, so "", "." and a link to the same directory
  // share one listing.
  const FolderId id{st.st_dev, st.st_ino};
  if (const auto found = folders_.find(id); found != folders_.end()) return &found->second;
  Folder folder;
  // Not kept when it fails: a later ask tries again.
  if (!ReadFolder(dir, folder.names)) return nullptr;
  // A map leaves its elements in place when others are added, so pointers handed out earlier stay
  // valid.
  return &folders_.emplace(id, std::move(folder)).first->second;
}

const std::vector<std::string>* FolderIndex::Names(const std::string& dir) {
  const Folder* folder = Read(dir);
  return folder ? &folder->names : nullptr;
}

FolderIndex::Matches FolderIndex::Lookup(const std::string& dir, std::string_view shown) {
  Matches matches;
  Folder* folder = Read(dir);
  if (folder == nullptr) {
    matches.unlisted = errno != 0 ? errno : EIO;
    return matches;
  }
  if (!folder->keyed) {
    folder->byKey.clear();
    folder->byKey.reserve(folder->names.size());
    for (std::size_t i = 0; i < folder->names.size(); ++i)
      folder->byKey.emplace_back(LookupHash(folder->names[i]), i);
    std::sort(folder->byKey.begin(), folder->byKey.end());
    folder->keyed = true;
  }
  const std::uint64_t hash = FoldedHash(shown);
  // Pairs sort by hash, then by place, so searching with place 0 lands on the first entry of this
  // hash.
  for (auto at = std::lower_bound(folder->byKey.begin(), folder->byKey.end(),
                                  std::pair<std::uint64_t, std::size_t>(hash, 0));
       at != folder->byKey.end() && at->first == hash; ++at) {
    const std::string& name = folder->names[at->second];
    // A file named "€.km3" shows as "?.km3", which does not turn back into its name, so it goes to
    // standIns. A file really named "?.km3" does turn back and is exact.
    const std::string view = ShownName(name);
    if (!text::SameIgnoringCase(view, shown)) continue;  // another key of the same hash
    (DiskName(view) == name ? matches.exact : matches.standIns).push_back(name);
  }
  std::sort(matches.exact.begin(), matches.exact.end());
  std::sort(matches.standIns.begin(), matches.standIns.end());
  return matches;
}

void FolderIndex::Add(const std::string& path) {
  Folder* folder = Known(FolderOf(path));
  if (folder == nullptr) return;  // read from disk when it is first asked for
  const std::string name = BaseOf(path);
  if (std::find(folder->names.begin(), folder->names.end(), name) != folder->names.end()) return;
  folder->names.push_back(name);
  if (!folder->keyed) return;
  // The name went to the end of names, so the places already in byKey still hold; inserting at the
  // lower bound keeps the order that Lookup searches by.
  const std::pair<std::uint64_t, std::size_t> key(LookupHash(name), folder->names.size() - 1);
  folder->byKey.insert(std::lower_bound(folder->byKey.begin(), folder->byKey.end(), key), key);
}

void FolderIndex::Remove(const std::string& path) {
  Folder* folder = Known(FolderOf(path));
  if (folder == nullptr) return;
  const auto at = std::find(folder->names.begin(), folder->names.end(), BaseOf(path));
  if (at == folder->names.end()) return;
  folder->names.erase(at);
  folder->keyed = false;  // the places have moved
}

std::optional<std::string> FindEntry(const std::string& prefix, std::string_view shown,
                                     EntryKind kind, FolderIndex* index, UnlistedFolder* unlisted) {
  const std::string exact = DiskName(shown);
  // Needs no listing, so a name in its exact case is found even in a folder that may be entered
  // but not read.
  if (Fits(prefix + exact, kind)) return exact;
  std::vector<std::string> matches;
  std::vector<std::string> standIns;  // found only by the shown form
  int unlistedError = 0;
  if (index != nullptr) {
    const FolderIndex::Matches found = index->Lookup(prefix, shown);
    unlistedError = found.unlisted;
    for (const std::string& name : found.exact)
      if (Fits(prefix + name, kind)) matches.push_back(name);
    for (const std::string& name : found.standIns)
      if (Fits(prefix + name, kind)) standIns.push_back(name);
  } else {
    std::vector<std::string> names;
    if (!ReadFolder(prefix, names)) unlistedError = errno != 0 ? errno : EIO;
    for (const std::string& name : names) {
      // Most names are plain ASCII and show as they are: no code page needed
      // to tell that they differ.
      if (ShowsAsItIs(name) && !text::SameIgnoringCase(name, shown)) continue;
      const std::string view = ShownName(name);
      if (!text::SameIgnoringCase(view, shown) || !Fits(prefix + name, kind)) continue;
      (DiskName(view) == name ? matches : standIns).push_back(name);
    }
    // Folders give names in no set order; sorting makes the choice between "A.km3" and "a.km3" the
    // same each time. standIns needs no sorting, as it counts only when it holds one name.
    std::sort(matches.begin(), matches.end());
  }
  if (unlistedError != 0 && unlisted != nullptr && unlisted->error == 0) {
    std::string folder = prefix.empty() ? "." : prefix;
    // "lists/" is reported as "lists", but the root keeps its slash.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    *unlisted = {folder, unlistedError};
  }
  if (!matches.empty()) return Choose(prefix, matches, kind);
  if (standIns.size() == 1) return standIns.front();
  return std::nullopt;
}

namespace {

// Each part of the path found as FindEntry finds it; with asGiven, a part
// that is not plain ASCII stands as it is.
std::string FindPath(std::string_view typed, bool asGiven, FolderIndex* index,
                     UnlistedFolder* unlisted) {
  std::string disk;
  bool found = true;
  std::size_t start = 0;
  if (!typed.empty() && typed.front() == '/') {
    disk = "/";
    start = 1;
  }
  for (;;) {
    const std::size_t slash = typed.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view part =
        typed.substr(start, last ? std::string_view::npos : slash - start);
    // Such a part is not looked up and leaves found as it is, so a plain ASCII part after it is
    // still searched for.
    const bool verbatim = asGiven && !PlainAscii(part);
    std::optional<std::string> entry;
    if (found && !verbatim && !part.empty() && part != "." && part != "..")
      entry = FindEntry(disk, part, last ? EntryKind::File : EntryKind::Folder, index, unlisted);
    // Later parts are then built without a search: "Lists/New/x.km3", where the disk has "lists"
    // but nothing for "New", gives "lists/New/x.km3".
    if (!entry && !verbatim && !part.empty() && part != "." && part != "..") found = false;
    disk += entry ? *entry : verbatim ? std::string(part) : DiskName(part);
    if (last) return disk;
    disk += '/';
    start = slash + 1;
  }
}

}  // namespace

std::string FindOnDisk(std::string_view typed, UnlistedFolder* unlisted) {
  return FindPath(typed, false, nullptr, unlisted);
}

std::string FindOnDisk(std::string_view typed, FolderIndex& index, UnlistedFolder* unlisted) {
  return FindPath(typed, false, &index, unlisted);
}

std::string FindGivenPath(std::string_view given, UnlistedFolder* unlisted) {
  return FindPath(given, true, nullptr, unlisted);
}

std::string FindGivenPath(std::string_view given, FolderIndex& index, UnlistedFolder* unlisted) {
  return FindPath(given, true, &index, unlisted);
}

std::optional<std::vector<std::string>> ListFileNames() {
  constexpr std::string_view kExtension = ".km3";
  std::vector<std::string> entries;
  if (!ReadFolder(".", entries)) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& entry : entries) {
    std::string name = ShownName(entry);
    // The shown name is tested, but the name on disk goes to stat, as the shown form need not
    // exist there. A bare ".km3" drops out as hidden, so something is left before the extension.
    // "a.km3" and "A.KM3" both give "A", and both stay in the list.
    if (name.front() == '.' || !text::EndsWithIgnoringCase(name, kExtension) ||
        !IsOrdinaryFile(entry))
      continue;
    name.resize(name.size() - kExtension.size());
    for (char& c : name) c = text::AsciiUpper(c);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// "lists/a.km3" gives "lists", "/a.km3" gives "/" and "a.km3" gives ".". FolderIndex splits its
// paths with this and BaseOf, and "." leads it to the same directory as an empty prefix.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A path ending in a slash gives an empty name.
std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
