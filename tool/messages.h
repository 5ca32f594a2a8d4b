// What km3712-tool says: every message on standard error, starting with the
// file it is about.
#pragma once

#include <string>
#include <string_view>

#include "tool/command.h"

inline constexpr const char* ToolName = "km3712-tool";

// "FILE: text" and a line end on standard error.
void Report(std::string_view file, std::string_view text);

// "km3712-tool NAME: text" and the hint to its --help; returns ExitNotDone.
int UsageError(const ToolCommand& command, std::string_view text);

// "zenden" or "ontvangen", as messages name a direction.
inline const char* DirectionName(bool receive) { return receive ? "ontvangen" : "zenden"; }

// A line on standard output; false when it could not be written (a closed
// pipe, a full disk).
bool PrintLine(std::string_view text);

// Why a system call failed, in the program's own words.
std::string ErrorText(int error);
