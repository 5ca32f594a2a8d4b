/*
 * Turns a command's option table into parsed arguments and into the option block of its help.
 * ParseToolArgs walks the arguments once, sets switches and texts as it meets them, and holds
 * choice values back until help and the operand count have been dealt with. Options are recognised
 * by address, in the table or as the built-in help entry, so the table must stay in place during
 * the call. An empty result lets the command run; otherwise the result is its exit status.
 */
#include "tool/tool_args.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "tool/completion.h"
#include "tool/messages.h"

namespace {

// Every command's; the parser itself acts on it.
const ToolOption kHelp = [] {
  ToolOption help;
  help.shortName = 'h';
  help.name = "help";
  help.help = "deze tekst";
  return help;
}();

// Help is looked up before the table, so a table entry with the same name cannot replace it.
const ToolOption* FindLong(std::span<const ToolOption> options, std::string_view name) {
  if (name == kHelp.name) return &kHelp;
  for (const ToolOption& option : options)
    if (option.name != nullptr && name == option.name) return &option;
  return nullptr;
}

const ToolOption* FindShort(std::span<const ToolOption> options, char name) {
  if (name == kHelp.shortName) return &kHelp;
  for (const ToolOption& option : options)
    if (option.shortName != 0 && name == option.shortName) return &option;
  return nullptr;
}

// A choice's value as given, until the operands have been counted: the
// usage messages come in the order the command checks its arguments.
struct GivenChoice {
  // Points into the option table; the parser compares this address to bring values and options
  // together.
  const ToolOption* option;
  std::string value;
};

// The values an option shows, separated by ", ".
std::string ChoiceNames(const ToolOption& option) {
  std::string names;
  for (const ChoiceName& choice : option.choices) {
    if (choice.hidden) continue;
    if (!names.empty()) names += ", ";
    names += choice.name;
  }
  return names;
}

// The index of value among the option's choices; empty after a usage
// message naming them.
std::optional<std::size_t> Choose(const ToolCommand& command, const ToolOption& option,
                                  const std::string& value) {
  for (std::size_t i = 0; i < option.choices.size(); ++i)
    if (value == option.choices[i].name) return i;
  if (option.refusal == ChoiceRefusal::Format)
    UsageError(command, "onbekend formaat '" + value + "'; bekend zijn " + ChoiceNames(option));
  else
    UsageError(command, "ongeldige waarde '" + value + "' voor '--" + option.name +
                            "'; mogelijk: " + ChoiceNames(option));
  return std::nullopt;
}

// One entry of the option block: the label, then the help lines from
// column on; a label too long for that puts the help on the next line.
void AddEntry(std::string& block, const std::string& label, const char* help, int column) {
  const std::string indent(static_cast<std::size_t>(column), ' ');
  block += label;
  // At least one space must stay between label and help. With column 20 a label of 19 characters
  // still fits on the line; one of 20 moves the help to the next line.
  if (label.size() + 1 > indent.size())
    block += "\n" + indent;
  else
    block.append(indent.size() - label.size(), ' ');
  for (const char* c = help; *c != '\0'; ++c) {
    block += *c;
    // Later help lines get the same indent, so they line up under the first.
    if (*c == '\n') block += indent;
  }
  block += '\n';
}

std::string Label(const ToolOption& option, std::string_view value) {
  if (option.shortName != 0 && !value.empty())
    return std::string("  -") + option.shortName + " " + std::string(value);
  // Six spaces are as wide as "  -h, ", so long names line up with or without a short one.
  std::string label =
      option.shortName != 0 ? std::string("  -") + option.shortName + ", " : "      ";
  label += "--" + std::string(option.name);
  if (!value.empty()) label += "=" + std::string(value);
  return label;
}

// The option block of --help: an entry per option (per choice where the
// choices have their own help) and -h, --help, the help text starting at
// column.
std::string OptionHelp(std::span<const ToolOption> options, int column) {
  std::string block;
  for (const ToolOption& option : options) {
    // Without help of its own the option is shown through its choices, each as "--name=choice";
    // hidden ones are left out.
    if (option.help != nullptr) {
      AddEntry(block, Label(option, option.valueName ? option.valueName : ""), option.help, column);
      continue;
    }
    for (const ChoiceName& choice : option.choices)
      if (!choice.hidden) AddEntry(block, Label(option, choice.name), choice.help, column);
  }
  AddEntry(block, Label(kHelp, ""), kHelp.help, column);
  return block;
}

}  // namespace

ToolOption FlagOption(const char* name, bool& target, const char* help) {
  ToolOption option;
  option.name = name;
  option.help = help;
  // The option keeps the address of target, which must outlive the parsing.
  option.flag = &target;
  return option;
}

ToolOption TextOption(char shortName, const char* name, const char* valueName,
                      std::optional<std::string>& target, const char* help) {
  ToolOption option;
  option.shortName = shortName;
  option.name = name;
  option.valueName = valueName;
  option.help = help;
  option.text = &target;
  return option;
}

ToolOption ChoiceOptionNamed(const char* name, const char* valueName, const char* help,
                             ChoiceRefusal refusal) {
  ToolOption option;
  option.name = name;
  option.valueName = valueName;
  option.help = help;
  option.refusal = refusal;
  return option;
}

bool TakesValue(const ToolOption& option) {
  return option.text != nullptr || static_cast<bool>(option.choose);
}

const ToolOption* FindToolOption(std::span<const ToolOption> options, std::string_view written) {
  if (written.starts_with("--")) return FindLong(options, written.substr(2));
  // Exactly two characters: "-" alone and a short option with its value attached, such as "-oX",
  // give null here.
  if (written.size() == 2 && written[0] == '-') return FindShort(options, written[1]);
  return nullptr;
}

std::optional<int> ParseToolArgs(const ToolCommand& command, const std::vector<std::string>& args,
                                 std::span<const ToolOption> options,
                                 std::vector<std::string>& operands) {
  // While a completion is pending the table is all that is wanted: its options are printed and no
  // argument is parsed.
  if (CompletionPending()) return PrintCompletion(options);
  operands.clear();
  bool help = false;
  std::vector<GivenChoice> choices;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The length test makes an empty argument and "-" operands. After "--" everything is one, even
    // "--help".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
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
      // Without '=' the length is npos and the name runs to the end. In "--format=X" the '=' is at
      // 8, so 6 characters from position 2 give "format".
      const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
      shown = "--" + name;
      option = FindLong(options, name);
      if (option == nullptr) return UsageError(command, "onbekende optie '" + shown + "'");
      if (equals != std::string::npos) {
        if (!TakesValue(*option))
          return UsageError(command, "optie '" + shown + "' neemt geen waarde");
        // "--name=" gives an empty value, which still counts as given, so the next argument is not
        // taken for it.
        value = arg.substr(equals + 1);
      }
    } else {
      shown = arg.substr(0, 2);
      option = FindShort(options, arg[1]);
      if (option == nullptr) return UsageError(command, "onbekende optie '" + shown + "'");
      // What follows the letter is its value, so switches cannot be joined: "-hx" is refused
      // because help takes none.
      if (arg.size() > 2) {
        if (!TakesValue(*option))
          return UsageError(command, "optie '" + shown + "' neemt geen waarde");
        value = arg.substr(2);
      }
    }
    if (TakesValue(*option) && !value) {
      if (i + 1 >= args.size())
        return UsageError(command, "optie '" + shown + "' vraagt een waarde");
      // The next argument is taken whatever it looks like, "--" or another option included; the
      // increment keeps the loop from reading it again.
      value = args[++i];
    }
    // This must be tested first: the help entry has no flag, text or choose and would end up among
    // the choices with no value to move. Parsing goes on, so an unknown option later on the line
    // still gives a usage message instead of the help.
    if (option == &kHelp)
      help = true;
    else if (option->flag != nullptr)
      *option->flag = true;
    else if (option->text != nullptr)
      *option->text = std::move(*value);
    else
      choices.push_back({option, std::move(*value)});
  }
  // Comes before the operand count and the choices, so help works without the operands a command
  // requires and despite a wrong choice value.
  if (help) {
    const std::string text = std::string(command.usage) + OptionHelp(options, command.helpColumn) +
                             "\n" + command.notes();
    std::fputs(text.c_str(), stdout);
    return ExitClean;
  }
  const OperandCount& count = command.operands;
  if (operands.size() < count.least) return UsageError(command, count.tooFew);
  if (operands.size() > count.most) return UsageError(command, count.tooMany);
  // In the order of the table, each option's values in the order given:
  // every one is checked, and the last is the one that stays (diff's
  // --format keeps each, one for each file).
  for (const ToolOption& option : options) {
    for (const GivenChoice& given : choices) {
      if (given.option != &option) continue;
      const std::optional<std::size_t> index = Choose(command, option, given.value);
      // Choose has already printed the message. Choices handled before this one have set their
      // targets by now, so those mean nothing unless the result is empty.
      if (!index) return ExitNotDone;
      option.choose(*index);
    }
  }
  return std::nullopt;
}

// Fills each line with as many words as fit. Text without words gives an empty string; otherwise
// the last line ends in a newline too.
std::string WrapWords(std::string_view text, int indent) {
  constexpr std::size_t kWidth = 79;
  const std::string margin(static_cast<std::size_t>(indent), ' ');
  std::string out, line;
  std::size_t at = 0;
  while (at < text.size()) {
    // The minimum turns npos into the end of the text, so the last word needs no case of its own.
    // The position after it is then past the end, which stops the loop.
    const std::size_t space = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, space - at);
    at = space + 1;
    // Repeated, leading and trailing spaces give empty words, which are dropped.
    if (word.empty()) continue;
    // The 1 is the space between words: a line of 70 takes a word of 8 to reach 79, while a word
    // of 9 starts a new line. A word too long for any line is not split but stands alone and runs
    // over the width.
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line.clear();
    }
    line += line.empty() ? margin : " ";
    line += word;
  }
  if (!line.empty()) out += line + "\n";
  return out;
}
