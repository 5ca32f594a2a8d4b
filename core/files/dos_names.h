// File names as the screens know them, in the PC's code page and without
// regard to case as on DOS, against the names on disk, in UTF-8 and
// case-sensitive.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a name on disk shows in place of a character the code page lacks
// (or of a byte that is not UTF-8).
constexpr char NameStandIn = '?';

// A code-page name as it goes to disk: each character in UTF-8.
std::string DiskName(std::string_view shown);

// A name on disk as the screen shows it: each character in the code page,
// NameStandIn where it has none.
std::string ShownName(std::string_view disk);

enum class EntryKind {
  Folder,  // a directory, or a link to one
  File,    // anything, an ordinary file before other kinds
  Any,     // any entry at all, a dangling link included
};

// The entry of the directory prefix (a path on disk ending in '/', or "" for
// the current directory) that the shown name stands for, whatever the case:
// the name in its exact case first, else the first in name order. A name
// that shows stand-ins is found by its shown form only when exactly one
// entry fits. Nothing when no entry of that kind fits.
std::optional<std::string> FindEntry(const std::string& prefix, std::string_view shown,
                                     EntryKind kind);

// The path on disk of a typed path: every folder and the file found as
// FindEntry finds them. From a part that is not found on, the rest is the
// name as built, so that opening it fails or creates it there.
std::string FindOnDisk(std::string_view typed);
