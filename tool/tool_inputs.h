// The inputs of km3712-tool: lists and other files named on the command
// line ("-": standard input). Every failure is reported with the file's name
// before false is returned.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/dos_names.h"
#include "core/files/list_format.h"
#include "core/freq/channel_list.h"
#include "tool/command.h"

// A list named on the command line: at most 128 whole channels. A read-only
// list is read (the image does not depend on it); the screens alone count it
// as absent.
//
// The tool reads each folder once a run: every lookup of a name whatever its
// case, and the clean-up of stale temporary files, goes through the one
// FolderIndex of the command, which the outputs it writes are added to.
bool ReadListArgument(const std::string& path, ChannelTableRecord& table, FolderIndex& folders);

// Why size bytes are no list file: "geen veelvoud van 12" or "meer dan 128
// kanalen"; empty where they could be one.
std::string ListSizeProblem(long long size);

// Why a list or test-channel file at path gave nothing, after read said
// so with error (its errno).
// unlisted: a folder on the way that could not be listed, where a missing
// name was looked for in its exact case only.
std::string ReadProblem(const std::string& path, ListFileRead read, int error,
                        const UnlistedFolder& unlisted = {});

// False after a message when path is not a directory one can read.
bool CheckDirectory(const std::string& path);

// The whole of a file ("-": standard input, not a terminal), up to limit
// bytes; a longer one is refused as "is te groot voor " + tooLargeFor, what
// it is to be ("een EPROM-beeld").
bool ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit,
                   std::string_view tooLargeFor);

// What path ("-": standard input) holds, piece by piece to take, until
// take returns false or the file ends. False after a message when it
// cannot be read.
bool ReadInPieces(const std::string& path, const std::function<bool(std::string_view)>& take);

// False after a usage message when "-" stands more than once among inputs:
// standard input can be read once.
bool StandardInputOnce(const ToolCommand& command, const std::vector<std::string>& inputs);
