// check: the findings of show for any number of lists, one line each, and
// the test-channel files they need.
#include <optional>
#include <string>
#include <vector>

#include "core/image/eprom_image.h"
#include "core/image/findings.h"
#include "tool/command.h"
#include "tool/messages.h"
#include "tool/test_files.h"
#include "tool/tool_args.h"
#include "tool/tool_inputs.h"

namespace {

constexpr const char* kUsage =
    "Gebruik: km3712-tool check LIJST.km3... [--test-dir=MAP]\n"
    "\n"
    "Controleert elke lijst en schrijft per bevinding een regel op standaarduitvoer:\n"
    "  LIJST: kanaal N zenden|ontvangen F MHz: reden\n"
    "voor een frequentie buiten de band van haar richting, zonder\n"
    "synthesizerinstelling of niet op het stapraster; verder een regel voor een\n"
    "richting waarvan de kanalen niet in een band liggen en voor een\n"
    "testkanaalbestand dat de lijst nodig heeft maar dat ontbreekt of ongeldig is.\n"
    "\n";

// The table entry takes a function because some commands put their notes together at run time;
// here the text is fixed.
std::string Notes() {
  return "De lijst - is standaardinvoer (een keer).\n\n"
         "Afsluitstatus: 0 geen bevindingen; 1 wel bevindingen; 2 een lijst ontbreekt of\n"
         "is onleesbaar (de andere worden wel gecontroleerd).\n"
         "\n"
         "Voorbeeld: alle lijsten van een map\n"
         "  km3712-tool check lijsten/*.km3 --test-dir=lijsten\n";
}

// The findings of one readable list; true when there were any.
bool CheckList(const std::string& list, const ChannelTableRecord& table, FolderIndex& folders,
               const std::string& testDir) {
  bool found = false;
  // Printing and setting found go together, so the result cannot differ from what was written to
  // standard output.
  auto line = [&](const std::string& text) {
    PrintLine(MessageName(list) + ": " + text);
    found = true;
  };
  for (const Finding& finding : ListFindings(table)) {
    line(ChannelFreqText(finding.channel, finding.receive, finding.freq) + finding.reason);
  }
  // false is transmit and true is receive, here and in the loop further down.
  for (const bool receive : {false, true}) {
    const std::string spread = BandSpread(table, receive);
    // An empty spread means there is nothing to say about this direction. Otherwise the band, if
    // there is one, decides the wording: some channels fall outside it, or no channel lies in a
    // band at all.
    if (spread.empty()) continue;
    const std::optional<Band> band = DirectionBand(table, receive);
    line(std::string(DirectionName(receive)) + ": " +
         (band ? "niet alle kanalen liggen in de band " + BandText(*band)
               : std::string("geen kanaal ligt in een band")) +
         " (" + spread + ")");
  }
  const TestFileSet tests = ReadTestFiles(testDir, table, folders);
  for (const bool receive : {false, true}) {
    // An index into files, paths and problems alike, negative when the list chooses no
    // test-channel file for this direction. The sign has to be tested before indexing. A missing
    // file that both directions need gives a line for each.
    const int needed = NeededTestFile(table, receive);
    if (needed < 0 || tests.files[needed].read == ListFileRead::Ok) continue;
    line(std::string(DirectionName(receive)) + ": testkanaalbestand " +
         MessageName(tests.paths[needed]) + " " + tests.problems[needed]);
  }
  return found;
}

// Goes through all the lists even after a failure and settles the exit status only at the end.
int RunCheck(const ToolCommand& command, const std::vector<std::string>& args) {
  std::optional<std::string> testDirGiven;
  const ToolOption options[] = {
      TestDirOption(testDirGiven, "waar de testkanaalbestanden staan (standaard de\nhuidige map)"),
  };
  std::vector<std::string> operands;
  // A value here is the final status: the arguments were refused, or the call was already
  // answered, as it is for the completion.
  if (const auto done = ParseToolArgs(command, args, options, operands)) return *done;
  if (!StandardInputOnce(command, operands)) return ExitNotDone;
  const std::string testDir = testDirGiven.value_or(".");
  // Only a folder the user named is checked up front, so a mistyped one stops the run before any
  // list is read.
  if (testDirGiven && !CheckDirectory(testDir)) return ExitNotDone;

  // One index serves all the lists and their test-channel files.
  FolderIndex folders;
  bool unreadable = false, found = false;
  for (const std::string& list : operands) {
    // Declared inside the loop, so nothing of the previous list can stay behind in the table.
    ChannelTableRecord table;
    if (!ReadListArgument(list, table, folders)) {
      unreadable = true;
      continue;
    }
    // CheckList has to be the left operand: with found first, || would skip the check of each list
    // after the first one with findings.
    found = CheckList(list, table, folders, testDir) || found;
  }
  // An unreadable list outranks findings: with one list unreadable and another with findings the
  // status is 2, though the findings have been printed.
  if (unreadable) return ExitNotDone;
  return found ? ExitFindings : ExitClean;
}

}  // namespace

// Without extern a const at namespace scope is local to its own source file, and the command table
// could not link to it. SIZE_MAX leaves the number of lists open, so no text for too many is
// needed.
extern const ToolCommand CheckCommand{"check", "bevindingen van lijsten, een regel per bevinding",
                                      kUsage,  Notes,
                                      22,      {1, SIZE_MAX, "geen lijst opgegeven"},
                                      RunCheck};
