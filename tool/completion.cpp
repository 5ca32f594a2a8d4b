#include "tool/completion.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "tool/command.h"

namespace {

// Set while a command runs for the completion: the option whose values are
// asked, or "" for the command's options.
std::optional<std::string> pending;

void Offer(std::string_view word) {
  std::fwrite(word.data(), 1, word.size(), stdout);
  std::fputc('\n', stdout);
}

// What a free value is, by the name --help gives it.
std::string_view ValueKind(const char* valueName) {
  const std::string_view name = valueName != nullptr ? valueName : "";
  if (name == "MAP") return "@map";
  if (name == "BESTEMMING") return "@printer";
  if (name == "NAAM" || name == "NUMMER" || name == "DD/MM/JJJJ" || name == "ADRES") return "";
  return "@bestand";
}

}  // namespace

bool CompletionPending() { return pending.has_value(); }

int PrintCompletion(std::span<const ToolOption> options) {
  const std::string asked = *pending;
  pending.reset();
  if (asked.empty()) {
    // As a user types them: the short form where there is one.
    for (const ToolOption& option : options) {
      if (option.shortName != 0)
        Offer(std::string("-") + option.shortName);
      else
        Offer(std::string("--") + option.name + (TakesValue(option) ? "=" : ""));
    }
    Offer("--help");
    return ExitClean;
  }
  const ToolOption* option = FindToolOption(options, asked);
  if (option == nullptr || !TakesValue(*option)) return ExitFindings;
  if (option->choose) {
    for (const ChoiceName& choice : option->choices)
      if (!choice.hidden) Offer(choice.name);
  } else if (const std::string_view kind = ValueKind(option->valueName); !kind.empty()) {
    Offer(kind);
  }
  return ExitClean;
}

int RunCompletion(const std::vector<std::string>& args) {
  if (args.empty()) {
    for (const ToolCommand* command : ToolCommands()) Offer(command->name);
    Offer("--help");
    Offer("--version");
    return ExitClean;
  }
  const ToolCommand* command = FindToolCommand(args[0]);
  if (command == nullptr || args.size() > 2) return ExitFindings;
  // The command's own run reaches its option table and ParseToolArgs, which
  // answers instead of parsing.
  pending = args.size() == 2 ? args[1] : "";
  const int status = command->run(*command, {});
  return CompletionPending() ? ExitFindings : status;
}
