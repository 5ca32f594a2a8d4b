// The commands of km3712-tool. To add one:
//   1. write tool/NAME_command.cpp defining `extern const ToolCommand
//      NameCommand{"name", "summary", "help text", RunName};` whose RunName
//      parses its arguments with ParseToolArgs (tool_args.h), reports with
//      Report (messages.h) and returns an ExitStatus (command.h);
//   2. add the file to tool/CMakeLists.txt and the command to the two
//      lists below.
#include "tool/command.h"

extern const ToolCommand HexCommand, ShowCommand, CheckCommand, SumCommand, DecodeCommand,
    VerifyCommand, DiffCommand, ExportCommand, ImportCommand, PrintCommand;

namespace {

const ToolCommand* const kCommands[] = {
    &HexCommand,    &ShowCommand, &CheckCommand,  &SumCommand,    &DecodeCommand,
    &VerifyCommand, &DiffCommand, &ExportCommand, &ImportCommand, &PrintCommand,
};

}  // namespace

std::span<const ToolCommand* const> ToolCommands() { return kCommands; }

const ToolCommand* FindToolCommand(std::string_view name) {
  for (const ToolCommand* command : kCommands)
    if (name == command->name) return command;
  return nullptr;
}
