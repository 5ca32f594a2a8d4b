// One command of km3712-tool: its name, its help and the function that runs
// it. The commands are listed in command_table.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The cmp convention: scripts can rely on the status alone.
enum ExitStatus : int {
  ExitClean = 0,     // done, nothing to report
  ExitFindings = 1,  // done, with findings or warnings
  ExitNotDone = 2,   // not done: nothing was written
};

// How many operands a command takes, and what is said when they do not fit.
struct OperandCount {
  std::size_t least;
  std::size_t most;  // SIZE_MAX for any number
  const char* tooFew;
  const char* tooMany = nullptr;
};

// `km3712-tool NAME --help` is usage, the option block made from the
// command's option table (tool_args.h), a blank line and notes.
struct ToolCommand {
  const char* name;
  const char* summary;  // one line in the overview of --help
  const char* usage;    // the usage lines and what the command does
  std::string (*notes)();
  int helpColumn;  // where the help of each option starts
  OperandCount operands;
  int (*run)(const ToolCommand& command, const std::vector<std::string>& args);
};

// In the order the overview lists them.
std::span<const ToolCommand* const> ToolCommands();

// Null when there is no command of that name.
const ToolCommand* FindToolCommand(std::string_view name);
