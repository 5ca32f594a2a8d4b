// The options of a command, declared once in a table as git's parse-options
// declares them: each entry names the option, gives its help lines and
// points at the variable it sets. The parser fills those variables and the
// command's --help prints its option block from the same table.
//
// Parsed as a Linux user expects: --name, --name=VALUE or --name VALUE,
// -x VALUE or -xVALUE, "--" ends the options, "-" alone is an operand.
// --help and -h are known to every command.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tool/command.h"

// One value a choice option takes, as --help and the completion show it. A
// hidden one is taken but neither shown nor offered (an old spelling).
struct ChoiceName {
  std::string_view name;
  const char* help = nullptr;  // its own entry in --help, or null
  bool hidden = false;
};

// A choice and the value it stands for, which the option sets (as git's
// OPT_SET_INT binds a value): commands read an enum, not an index.
template <typename T>
struct ToolChoice {
  std::string_view name;
  T value;
  const char* help = nullptr;
  bool hidden = false;
};

// How a value that is not among the choices is refused.
enum class ChoiceRefusal {
  Value,   // "ongeldige waarde 'X' voor '--NAME'; mogelijk: a, b"
  Format,  // "onbekend formaat 'X'; bekend zijn a, b, ..."
};

struct ToolOption {
  char shortName = 0;          // 0 for none
  const char* name = nullptr;  // the long name, without the dashes
  // Shown after the name in --help; null for a switch. An option with a
  // short name and a value is shown by its short name alone ("-o BESTAND").
  const char* valueName = nullptr;
  const char* help = nullptr;  // lines separated by '\n'; null: one entry per choice
  // Exactly one of these is set: what the option sets.
  bool* flag = nullptr;
  std::optional<std::string>* text = nullptr;  // the value given last
  std::function<void(std::size_t)> choose;     // sets the value of choices[index]
  std::vector<ChoiceName> choices;
  ChoiceRefusal refusal = ChoiceRefusal::Value;
};

// A switch: --name sets target.
ToolOption FlagOption(const char* name, bool& target, const char* help);
// An option with any value: -x VALUE, --name=VALUE.
ToolOption TextOption(char shortName, const char* name, const char* valueName,
                      std::optional<std::string>& target, const char* help);

// The part of ChoiceOption that does not depend on the type of its values.
ToolOption ChoiceOptionNamed(const char* name, const char* valueName, const char* help,
                             ChoiceRefusal refusal);

// An option whose value is one of choices; target gets the value that
// choice stands for. With help null, --help shows one entry per choice,
// each with its own help.
template <typename T>
ToolOption ChoiceOption(const char* name, const char* valueName,
                        const std::vector<ToolChoice<T>>& choices, std::optional<T>& target,
                        const char* help = nullptr, ChoiceRefusal refusal = ChoiceRefusal::Value) {
  ToolOption option = ChoiceOptionNamed(name, valueName, help, refusal);
  std::vector<T> values;
  for (const ToolChoice<T>& choice : choices) {
    option.choices.push_back({choice.name, choice.help, choice.hidden});
    values.push_back(choice.value);
  }
  option.choose = [&target, values = std::move(values)](std::size_t index) {
    target = values[index];
  };
  return option;
}

// Whether the option is followed by a value.
bool TakesValue(const ToolOption& option);

// The option as written on a command line ("--format", "-o"), --help
// included; null when the options have no such.
const ToolOption* FindToolOption(std::span<const ToolOption> options, std::string_view written);

// Parses args into the options' variables and operands. Empty when the
// command is to run; else the status to end with: after the help, or after
// a usage message (an unknown option, a missing value, a wrong number of
// operands, a value that is not among an option's choices).
std::optional<int> ParseToolArgs(const ToolCommand& command, const std::vector<std::string>& args,
                                 std::span<const ToolOption> options,
                                 std::vector<std::string>& operands);

// text as lines of at most 79 characters, each starting with indent spaces,
// broken between words.
std::string WrapWords(std::string_view text, int indent);
