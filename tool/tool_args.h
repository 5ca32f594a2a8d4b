// The options of a command, parsed as a Linux user expects: --name,
// --name=VALUE or --name VALUE, -x VALUE or -xVALUE, "--" ends the options,
// "-" alone is an operand. --help and -h are known to every command.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tool/command.h"

struct ToolOption {
  const char* name;  // without the dashes
  char shortName;    // 0 for none
  bool takesValue;
};

struct ToolArgs {
  std::vector<std::string> operands;
  std::vector<std::pair<std::string, std::string>> given;  // by long name, in order
  bool help = false;

  bool Has(std::string_view name) const;
  // The value given last, as with most programs.
  std::optional<std::string> Value(std::string_view name) const;
};

// False after a usage message (an unknown option, a missing value).
bool ParseToolArgs(const ToolCommand& command, const std::vector<std::string>& args,
                   std::initializer_list<ToolOption> options, ToolArgs& out);

// The index of value among choices; -1 after a usage message naming them.
int ChooseValue(const ToolCommand& command, std::string_view option, std::string_view value,
                std::initializer_list<const char*> choices);

// Prints the command's help on standard output; returns ExitClean.
int PrintHelp(const ToolCommand& command);
