#include "tool/tool_args.h"

#include <cstdio>

#include "tool/messages.h"

namespace {

const ToolOption kHelp{"help", 'h', false};

const ToolOption* FindLong(std::initializer_list<ToolOption> options, std::string_view name) {
  if (name == kHelp.name) return &kHelp;
  for (const ToolOption& option : options)
    if (name == option.name) return &option;
  return nullptr;
}

const ToolOption* FindShort(std::initializer_list<ToolOption> options, char name) {
  if (name == kHelp.shortName) return &kHelp;
  for (const ToolOption& option : options)
    if (option.shortName != 0 && name == option.shortName) return &option;
  return nullptr;
}

}  // namespace

bool ToolArgs::Has(std::string_view name) const {
  for (const auto& [option, value] : given)
    if (option == name) return true;
  return false;
}

std::optional<std::string> ToolArgs::Value(std::string_view name) const {
  std::optional<std::string> found;
  for (const auto& [option, value] : given)
    if (option == name) found = value;
  return found;
}

bool ParseToolArgs(const ToolCommand& command, const std::vector<std::string>& args,
                   std::initializer_list<ToolOption> options, ToolArgs& out) {
  out = ToolArgs{};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const ToolOption* option = nullptr;
    std::optional<std::string> value;
    std::string shown;  // the option as the user wrote it, for messages
    if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
      shown = "--" + name;
      option = FindLong(options, name);
      if (option == nullptr) {
        UsageError(command, "onbekende optie '" + shown + "'");
        return false;
      }
      if (equals != std::string::npos) {
        if (!option->takesValue) {
          UsageError(command, "optie '" + shown + "' neemt geen waarde");
          return false;
        }
        value = arg.substr(equals + 1);
      }
    } else {
      shown = arg.substr(0, 2);
      option = FindShort(options, arg[1]);
      if (option == nullptr) {
        UsageError(command, "onbekende optie '" + shown + "'");
        return false;
      }
      if (arg.size() > 2) {
        if (!option->takesValue) {
          UsageError(command, "optie '" + shown + "' neemt geen waarde");
          return false;
        }
        value = arg.substr(2);
      }
    }
    if (option->takesValue && !value) {
      if (i + 1 >= args.size()) {
        UsageError(command, "optie '" + shown + "' vraagt een waarde");
        return false;
      }
      value = args[++i];
    }
    if (option == &kHelp)
      out.help = true;
    else
      out.given.emplace_back(option->name, value.value_or(""));
  }
  return true;
}

int ChooseValue(const ToolCommand& command, std::string_view option, std::string_view value,
                std::initializer_list<const char*> choices) {
  int index = 0;
  std::string names;
  for (const char* choice : choices) {
    if (value == choice) return index;
    names += (index == 0 ? "" : ", ") + std::string(choice);
    ++index;
  }
  UsageError(command, "ongeldige waarde '" + std::string(value) + "' voor '--" +
                          std::string(option) + "'; mogelijk: " + names);
  return -1;
}

int PrintHelp(const ToolCommand& command) {
  std::fputs(command.help, stdout);
  return ExitClean;
}
