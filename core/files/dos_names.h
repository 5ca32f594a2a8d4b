// File names as the screens know them, in the PC's code page and without
// regard to case as on DOS, against the names on disk, in UTF-8 and
// case-sensitive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a name on disk shows in place of a character the code page lacks
// (or of a byte that is not UTF-8).
constexpr char NameStandIn = '?';

// DOS folded the case of names for the letters A-Z alone: a code-page
// letter such as 0x84 keeps its case, whatever the locale.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether two names are the same, the case of their letters aside.
bool SameIgnoringCase(std::string_view a, std::string_view b);
// Whether name ends in tail (such as ".km3"), the case of its letters aside.
bool EndsWithIgnoringCase(std::string_view name, std::string_view tail);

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

// A path given on the command line, as it stands on disk: a part with a
// byte above 127 is taken as the bytes it is (the shell gave them so); a
// plain ASCII part is found whatever its case, as FindOnDisk finds it.
std::string FindGivenPath(std::string_view given);

// The list files of the current directory as the load screen lists them:
// ordinary files, not hidden, whose name ends in ".km3" in any case; shown
// in capitals without the extension and sorted, so that the listing reads
// the same every time.
std::vector<std::string> ListFileNames();
