// The bash completion's questions, answered from the commands' own option
// tables, so that what it offers cannot drift from what they take:
//
//   km3712-tool --complete                   the commands, --help, --version
//   km3712-tool --complete CMD               CMD's options ("-o", "--format=")
//   km3712-tool --complete CMD OPTION        the values OPTION takes: its
//       choices, or "@map", "@bestand", "@printer" for a folder, a file or a
//       printer, or nothing for free text; status 1 when OPTION takes none
//
// One candidate a line. Hidden from --help: it is the completion's, not the
// user's.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tool/tool_args.h"

// args are the words after --complete.
int RunCompletion(const std::vector<std::string>& args);

// True while a command is run only to show its option table.
bool CompletionPending();

// The answer from the command's option table, in place of parsing its
// arguments; the status to end with.
int PrintCompletion(std::span<const ToolOption> options);
