// Channel list files on disk, named as DOS names them; the byte format is in
// list_format.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "channels/channel_table.h"
#include "channels/real6.h"
#include "listfile/list_format.h"
#include "listfile/safe_file.h"

// DOS names are case-insensitive: the path on disk that the full name (in
// the code page, as typed) stands for ("sub/test.km3" finds Sub/TEST.km3 or
// SUB/TEST.KM3), or the name as built, in UTF-8, where there is none.
std::string FindListFile(const std::string& fullName);

// True when the file exists and opens for reading and writing (a read-only
// file counts as absent). Never reports an error of its own.
bool ListFileExists(const std::string& fullName);

// Reads the (transmit, receive) pairs of a list file, at most maxPairs of
// them; the bytes after those are not read. Missing when it cannot be
// opened for reading and writing. On Missing or Invalid, pairs is empty.
ListFileRead ReadChannelPairs(const std::string& fullName, std::vector<std::array<Real6, 2>>& pairs,
                              std::size_t maxPairs, LongerFile longer = LongerFile::Invalid);

// Loads the file into the ChannelTable. The whole file is checked before the
// table is touched, so a refused file leaves the table as it was. True when
// it loaded; channels the file does not reach are then 0.
bool ReadListFile(const std::string& fullName);

// Writes the ChannelTable into the file through SafeFile: the file it
// replaces is never destroyed and keeps its name on disk and its
// permissions; a read-only file or directory is not written. False on any
// failure, with the old file whole and no temporary file left.
bool WriteListFile(const std::string& fullName);
