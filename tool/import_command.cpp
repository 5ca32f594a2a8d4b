// import: a CSV file from a spreadsheet or from CHIRP as a list.
#include <unistd.h>

#include <string>
#include <vector>

#include "core/exchange/csv_list.h"
#include "core/files/dos_names.h"
#include "core/files/list_format.h"
#include "core/image/findings.h"
#include "core/text/ascii.h"
#include "tool/command.h"
#include "tool/messages.h"
#include "tool/tool_args.h"
#include "tool/tool_inputs.h"
#include "tool/tool_outputs.h"

namespace {

constexpr const char* kUsage =
    "Gebruik: km3712-tool import BESTAND.csv [-o LIJST.km3] [--chirp]\n"
    "\n"
    "Maakt een lijst van een CSV-bestand: de kop kanaal,zenden,ontvangen (in\n"
    "hoofd- of kleine letters) en een regel per kanaal 0-127, de frequenties in\n"
    "MHz; of de generieke CSV van CHIRP, herkend aan de kop. Het scheidingsteken\n"
    "(, ; of tab) volgt uit de kop; een decimale punt of komma, cellen tussen\n"
    "aanhalingstekens, een UTF-8-BOM en CR LF worden gelezen; de regels mogen in\n"
    "elke volgorde staan, ontbrekende kanalen blijven leeg. Een tekst van ten\n"
    "hoogste 8 tekens geeft dezelfde bytes als hem intypen op het invoerscherm.\n"
    "\n"
    "CHIRP: Location is het kanaal (andere worden met een waarschuwing\n"
    "overgeslagen), Frequency de ontvangfrequentie; zenden volgt uit Duplex en\n"
    "Offset: leeg gelijk aan ontvangen, + en - ontvangen plus of min Offset, split\n"
    "Offset zelf, off geen zendfrequentie. Namen, tonen en de andere kolommen houdt\n"
    "de radio niet bij: een waarschuwing noemt die met waarden.\n"
    "\n";

std::string Notes() {
  return "Frequenties buiten de banden worden overgenomen zoals ze zijn en gemeld zoals\n"
         "check ze meldt. Een fout in het bestand (geen getal, een kanaal buiten 0-127,\n"
         "een kanaal twee keer, een regel met te veel of te weinig cellen, geen tekst)\n"
         "wordt gemeld met regel en cel, en dan wordt niets geschreven.\n"
         "\n"
         "Het CSV-bestand - is standaardinvoer (dan met -o LIJST).\n\n"
         "Afsluitstatus: 0 geschreven; 1 geschreven, met waarschuwingen of bevindingen;\n"
         "2 niet geschreven.\n"
         "\n"
         "Voorbeeld: het frequentieplan van een klant, uit een rekenblad als CSV bewaard\n"
         "  km3712-tool import klant.csv -o KLANT.km3\n"
         "  km3712-tool check KLANT.km3\n";
}

// "dir/plan.csv" gives "dir/plan.km3"; another name gets ".km3" added.
std::string DefaultListName(const std::string& csv) {
  // Only the last part of the path is tested, in capitals or not: plan.CSV loses its 4 characters
  // and gives plan.km3, while plan.txt gives plan.txt.km3.
  const bool csvName = text::EndsWithIgnoringCase(BaseOf(csv), ".csv");
  return (csvName ? csv.substr(0, csv.size() - 4) : csv) + ".km3";
}

// Settles the output name first, then reads the CSV to its end, and writes only when no error came
// out. A return before WriteOutputs therefore leaves no list behind.
int RunImport(const ToolCommand& command, const std::vector<std::string>& args) {
  std::optional<std::string> output;
  bool chirp = false;
  const ToolOption options[] = {
      TextOption('o', "output", "LIJST", output,
                 "schrijf de lijst naar LIJST (standaard BESTAND met .km3 in\n"
                 "plaats van .csv, naast het CSV-bestand)"),
      FlagOption("chirp", chirp, "alleen de CSV van CHIRP aannemen"),
  };
  std::vector<std::string> operands;
  // A value here means the run is already settled, and it is the exit status. After it,
  // operands[0] may be used without a test because ImportCommand asks for exactly one operand.
  if (const auto done = ParseToolArgs(command, args, options, operands)) return *done;
  const std::string& csv = operands[0];
  // Without this test DefaultListName would turn "-" into a file called "-.km3".
  if (csv == "-" && !output)
    return UsageError(command,
                      "standaardinvoer heeft geen naam voor de lijst; gebruik -o LIJST.km3");
  const std::string list = output.value_or(DefaultListName(csv));
  // Only a terminal is refused: with -o - the list can still go into a pipe or a redirected file.
  if (list == "-" && isatty(STDOUT_FILENO)) {
    return UsageError(command, "een lijst is binair: niet naar een terminal; gebruik -o LIJST.km3");
  }
  FolderIndex folders;  // every folder of this run read once
  // Checked before any reading, so that "import plan.csv -o plan.csv" cannot replace the CSV by
  // the list made from it.
  if (!DistinctOutputs({list}, {csv}, folders)) return ExitNotDone;
  // Row by row: memory stays small whatever the file, and the reading ends
  // at the first fault.
  CsvListReader reader(chirp);
  // Typed at a terminal, the end is not obvious: said before the wait.
  if (csv == "-" && isatty(STDIN_FILENO)) Report(csv, "leest CSV van de terminal tot Ctrl+D");
  if (!ReadInPieces(csv, [&](std::string_view piece) { return reader.Feed(piece); }))
    return ExitNotDone;
  // Finish closes the reading and gives the table together with its error and warnings. An error
  // counts for the whole file: the rows read before it are not written.
  const CsvImport read = reader.Finish();
  if (!read.error.empty()) {
    Report(csv, read.error);
    return ExitNotDone;
  }
  const auto image = ListFileImage(read.table);
  // The string is made from both ends of the image, not from a pointer alone, because a list holds
  // zero bytes and would be cut at the first one.
  if (!WriteOutputs({{list, std::string(image.begin(), image.end())}}, folders)) return ExitNotDone;
  // Said after the writing, so these lines always concern a list that was made. Warnings name the
  // CSV they come from; findings name the list, where check would find them too.
  for (const std::string& warning : read.warnings) Report(csv, warning);
  const std::vector<Finding> findings = ListFindings(read.table);
  for (const Finding& finding : findings) {
    Report(list, ChannelFreqText(finding.channel, finding.receive, finding.freq) + finding.reason);
  }
  // Either kind of remark gives status 1, though the list has been written.
  return read.warnings.empty() && findings.empty() ? ExitClean : ExitFindings;
}

}  // namespace

// The 1, 1 are the least and the most operands; RunImport relies on them when it takes
// operands[0].
extern const ToolCommand ImportCommand{
    "import", "een CSV-bestand van een rekenblad of CHIRP als lijst",           kUsage,   Notes,
    22,       {1, 1, "geen CSV-bestand opgegeven", "een CSV-bestand tegelijk"}, RunImport};
