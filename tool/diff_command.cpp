// diff: what differs, channel by channel, between two lists, two dumps, or
// a list and a dump.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/image/image_compare.h"
#include "tool/command.h"
#include "tool/image_input.h"
#include "tool/messages.h"
#include "tool/tool_args.h"
#include "tool/tool_inputs.h"

namespace {

constexpr const char* kUsage =
    "Gebruik: km3712-tool diff A B [--woorden] [--format=FORMAAT]\n"
    "\n"
    "Vergelijkt twee kanaallijsten, twee EPROM-dumps of een lijst en een dump, en\n"
    "toont op standaarduitvoer een regel per kanaal en richting dat verschilt:\n"
    "  kanaal 12 zenden: 150.0000 -> 150.0125 MHz\n"
    "Een kanaal zonder frequentie heet \"leeg\". Waar beide frequenties gelijk\n"
    "lijken maar de synthesizerwoorden verschillen, ook beide woorden in\n"
    "hexadecimaal. Tussen twee dumps ook de testkanalen en het aantal andere bytes\n"
    "dat verschilt. Een lijst wordt vergeleken met een dump zoals F5 haar in het\n"
    "EPROM zet; de testkanalen tellen dan niet mee.\n"
    "\n";

std::string Notes() {
  return "A of B - is standaardinvoer (een van beide). Een naam op .km3 is een lijst;\n"
         "een ander bestand een dump in elk formaat dat decode leest, herkend aan de\n"
         "inhoud zoals bij decode, of een lijst als het geen dump is.\n"
         "\n"
         "Afsluitstatus (zoals cmp en diff): 0 gelijk, niets getoond; 1 verschillend;\n"
         "2 een bestand ontbreekt of is onleesbaar.\n"
         "\n"
         "Voorbeelden:\n"
         "  km3712-tool diff oud.km3 nieuw.km3\n"
         "  km3712-tool diff klant.km3 portofoon.bin --woorden\n";
}

std::string StateText(const SlotContent& side, bool exact) {
  switch (side.state) {
    case SlotState::Empty:
      return "leeg";
    case SlotState::Frequency:
      return exact ? side.exactText : side.text;
    case SlotState::Erased:
      return "gewist";
    case SlotState::Undecodable:
      return "onleesbaar";
  }
  return {};
}

// "150.0000 -> 150.0125 MHz", "150.0000 MHz -> leeg": the unit once, after
// the last of two frequencies.
std::string ChangeText(const SlotContent& from, const SlotContent& to, bool exact) {
  const bool bothFrequencies =
      from.state == SlotState::Frequency && to.state == SlotState::Frequency;
  std::string text = StateText(from, exact);
  if (from.state == SlotState::Frequency && !bothFrequencies) text += " MHz";
  text += " -> " + StateText(to, exact);
  if (to.state == SlotState::Frequency) text += " MHz";
  return text;
}

std::string ChangeLine(const SlotChange& change, bool words) {
  const bool alike = change.from.state == change.to.state &&
                     StateText(change.from, false) == StateText(change.to, false);
  const bool sameWord = change.from.word == change.to.word;
  // Two values that print alike with the same word (two lists) differ in a
  // decimal the screens do not show: all of them then.
  std::string text = ChangeText(change.from, change.to, alike && sameWord);
  if ((alike && !sameWord) || words)
    text += "; woord " + SlotHex(change.from.word.data()) + " -> " + SlotHex(change.to.word.data());
  return std::string(change.test ? "testkanaal " : "kanaal ") + std::to_string(change.channel) +
         " " + DirectionName(change.receive) + ": " + text;
}

CompareInput InputOf(const ListOrDump& read) {
  CompareInput input;
  if (read.list)
    input.list = &*read.list;
  else
    input.image = &read.dump.image;
  return input;
}

int RunDiff(const ToolCommand& command, const std::vector<std::string>& args) {
  bool words = false;
  std::optional<std::string_view> formatChosen;
  std::vector<std::string_view> formats;  // each --format in turn: A's, then B's
  ToolOption formatOption =
      DumpFormatOption(formatChosen,
                       "het formaat van de dumps, zoals bij decode; twee keer:\n"
                       "het eerste voor A, het tweede voor B; zonder deze\n"
                       "optie herkend aan de inhoud");
  formatOption.choose = [&formats, &formatChosen, set = formatOption.choose](std::size_t i) {
    set(i);
    formats.push_back(*formatChosen);
  };
  const ToolOption options[] = {
      FlagOption("woorden", words, "toon bij elke gewijzigde frequentie ook beide woorden"),
      formatOption,
  };
  std::vector<std::string> operands;
  if (const auto done = ParseToolArgs(command, args, options, operands)) return *done;
  if (formats.size() > 2)
    return UsageError(command, "'--format' hoogstens twee keer: voor A en voor B");
  if (!StandardInputOnce(command, operands)) return ExitNotDone;
  // One format names both; two name one each.
  const std::string_view format[2] = {formats.empty() ? "" : formats.front(),
                                      formats.empty() ? "" : formats.back()};

  FolderIndex folders;  // every folder of this run read once
  ListOrDump sides[2];
  for (int i = 0; i < 2; ++i)
    if (!ReadListOrDump(operands[i], format[i], sides[i], folders)) return ExitNotDone;
  // What the file does not hold reads as erased: said, as decode says it,
  // so that a cut dump is not taken for an erased EPROM.
  for (int i = 0; i < 2; ++i)
    if (!sides[i].list && sides[i].dump.absent > 0)
      Report(operands[i], AbsentBytesText(sides[i].dump.absent));

  const ImageComparison comparison = CompareInputs(InputOf(sides[0]), InputOf(sides[1]));
  for (const SlotChange& change : comparison.changes)
    if (!PrintLine(ChangeLine(change, words))) return ExitNotDone;
  if (comparison.otherBytes > 0) {
    char text[96];
    std::snprintf(text, sizeof text, "%d andere bytes verschillen, de eerste op offset %04Xh",
                  comparison.otherBytes, comparison.firstOther);
    if (!PrintLine(text)) return ExitNotDone;
  }
  return comparison.Equal() ? ExitClean : ExitFindings;
}

}  // namespace

extern const ToolCommand DiffCommand{
    "diff", "wat verschilt tussen twee lijsten of dumps",
    kUsage, Notes,
    24,     {2, 2, "verwacht twee bestanden: A en B", "twee bestanden tegelijk"},
    RunDiff};
