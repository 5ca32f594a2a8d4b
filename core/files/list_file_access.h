// List files on disk: their names found as DOS finds them, and their
// channel pairs read. Plain POSIX, no screen: the command-line tool reads
// its lists and test-channel files the same way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/files/dos_names.h"
#include "core/files/list_format.h"

// DOS names are case-insensitive: the path on disk that the full name (in
// the code page, as typed) stands for ("sub/test.km3" finds Sub/TEST.km3 or
// SUB/TEST.KM3), or the name as built, in UTF-8, where there is none.
std::string FindListFile(const std::string& fullName);

// True when the file exists and opens for reading and writing (a read-only
// file counts as absent). Never reports an error of its own; where it is
// absent, unlisted (when given) names a folder on the way that could not be
// listed, so that the name was looked for in its exact case only.
bool ListFileExists(const std::string& fullName, UnlistedFolder* unlisted = nullptr);

// The screens open list files for reading and writing, as DOS did, so that
// a read-only file counts as absent; the command-line tool only reads.
enum class ListAccess { ReadWrite, ReadOnly };

// Reads the (transmit, receive) pairs of a list file, at most maxPairs of
// them; the bytes after those are not read. Missing when it cannot be
// opened (errno then says why; EISDIR for a directory). On Missing or
// Invalid, pairs is empty.
ListFileRead ReadChannelPairs(const std::string& fullName, std::vector<ChannelPair>& pairs,
                              std::size_t maxPairs, LongerFile longer = LongerFile::Invalid,
                              ListAccess access = ListAccess::ReadWrite);

// The same for a path on disk as it stands, looked up no further.
ListFileRead ReadChannelPairsAt(const std::string& diskPath, std::vector<ChannelPair>& pairs,
                                std::size_t maxPairs, LongerFile longer, ListAccess access);
