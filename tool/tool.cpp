#include "tool/tool.h"

#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "km3712_version.h"
#include "tool/command.h"
#include "tool/completion.h"
#include "tool/messages.h"

namespace {

void PrintOverview(std::FILE* stream) {
  std::string text = std::string("Gebruik: ") + ToolName +
                     " OPDRACHT [OPTIES] [BESTAND...]\n"
                     "Het werk van km3712 vanaf de opdrachtregel, zonder scherm.\n\n"
                     "Opdrachten:\n";
  for (const ToolCommand* command : ToolCommands()) {
    std::string name = command->name;
    name.resize(10, ' ');
    text += "  " + name + command->summary + "\n";
  }
  text += std::string("\n  --help     deze tekst\n  --version  de versie\n\n") +
          "Meer over een opdracht: " + ToolName +
          " OPDRACHT --help\n\n"
          "Afsluitstatus: 0 klaar, niets te melden; 1 klaar, met bevindingen of\n"
          "waarschuwingen; 2 niet gedaan (dan is niets geschreven).\n";
  std::fputs(text.c_str(), stream);
}

}  // namespace

int RunTool(int argc, char** argv) {
  // A file size limit then makes a write fail with a message instead of
  // ending the program half-way.
  std::signal(SIGXFSZ, SIG_IGN);

  const std::vector<std::string> args(argv + 1, argv + argc);
  int status = ExitClean;
  // Both arms a view: with "" the arm would be a temporary std::string.
  const std::string_view first = args.empty() ? std::string_view() : std::string_view(args[0]);
  if (args.empty()) {
    PrintOverview(stderr);
    return ExitNotDone;
  }
  if (first == "--help" || first == "-h") {
    PrintOverview(stdout);
  } else if (first == "--complete") {
    status = RunCompletion(std::vector<std::string>(args.begin() + 1, args.end()));
  } else if (first == "--version") {
    std::printf("%s %s\n", ToolName, KM3712_VERSION);
  } else if (const ToolCommand* command = FindToolCommand(first)) {
    try {
      status = command->run(*command, std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const std::bad_alloc&) {
      // Outputs not yet in place are dropped on the way out.
      std::fputs("km3712-tool: niet genoeg geheugen; niet gedaan\n", stderr);
      return ExitNotDone;
    }
  } else {
    std::fprintf(stderr, "%s: onbekende opdracht '%s'\nProbeer '%s --help'.\n", ToolName,
                 args[0].c_str(), ToolName);
    return ExitNotDone;
  }
  // Help and version too: an output that cannot be written is not done.
  if (!FlushStandardOutput()) status = ExitNotDone;
  return status;
}
