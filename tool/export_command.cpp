// export: a list as CSV, for a spreadsheet or for CHIRP.
#include <string>
#include <vector>

#include "core/exchange/chirp_csv.h"
#include "core/exchange/csv_list.h"
#include "tool/command.h"
#include "tool/messages.h"
#include "tool/tool_args.h"
#include "tool/tool_inputs.h"
#include "tool/tool_outputs.h"

namespace {

// Help text, with the options left out because RunExport describes them itself in its option
// table.
constexpr const char* kUsage =
    "Gebruik: km3712-tool export LIJST.km3 [-o BESTAND.csv|-] [--chirp] [--semicolon]\n"
    "\n"
    "Schrijft de lijst als CSV: de kop kanaal,zenden,ontvangen en een regel per\n"
    "kanaal met een frequentie, in MHz; een lege cel voor een richting zonder\n"
    "frequentie. Elke waarde krijgt zo weinig decimalen als nodig is om bij import\n"
    "dezelfde zes bytes terug te geven. Een waarde die geen tekst teruggeeft\n"
    "(zeldzaam) wordt exact geschreven, met een waarschuwing.\n"
    "\n";

// The three statuses described here have to stay in step with the returns of RunExport: written
// without warnings, written with warnings, nothing written.
std::string Notes() {
  return "Een kanaal met zenden maar zonder ontvangen kent CHIRP niet: het wordt met een\n"
         "waarschuwing weggelaten, net als een negatieve frequentie. Een waarde die in\n"
         "zes decimalen niet bit voor bit terugkomt, wordt afgerond met een waarschuwing.\n"
         "\n"
         "Afsluitstatus: 0 geschreven; 1 geschreven, met waarschuwingen; 2 niet\n"
         "geschreven (de lijst ontbreekt of is onleesbaar, de uitvoer kan niet worden\n"
         "geschreven).\n"
         "\n"
         "Voorbeelden:\n"
         "  km3712-tool export RELAIS.km3 -o relais.csv --semicolon\n"
         "  km3712-tool export RELAIS.km3 --chirp -o relais-chirp.csv\n";
}

int RunExport(const ToolCommand& command, const std::vector<std::string>& args) {
  std::optional<std::string> output;
  bool chirp = false, semicolon = false;
  const ToolOption options[] = {
      TextOption('o', "output", "BESTAND", output,
                 "schrijf naar BESTAND; - is standaarduitvoer (standaard)"),
      FlagOption("chirp", chirp,
                 "de generieke CSV van CHIRP: Location, Frequency\n"
                 "(ontvangen), Duplex en Offset (zenden), zes decimalen"),
      FlagOption("semicolon", semicolon,
                 "; tussen de cellen en een decimale komma, zoals een\n"
                 "Nederlands rekenblad het bewaart (CHIRP zelf leest\n"
                 "alleen komma's)"),
  };
  std::vector<std::string> operands;
  if (const auto done = ParseToolArgs(command, args, options, operands)) return *done;
  const std::string& list = operands[0];
  FolderIndex folders;  // every folder of this run read once
  ChannelTableRecord table;
  if (!DistinctOutputs({output.value_or("-")}, {list}, folders) ||
      !ReadListArgument(list, table, folders))
    return ExitNotDone;

  const CsvExport csv = chirp ? WriteChirpCsv(table, semicolon) : WritePlainCsv(table, semicolon);
  if (!WriteOutputs({{output.value_or("-"), csv.bytes}}, folders)) return ExitNotDone;
  for (const std::string& warning : csv.warnings) Report(list, warning);
  return csv.warnings.empty() ? ExitClean : ExitFindings;
}

}  // namespace

// A const object at namespace scope has internal linkage unless declared extern; with extern other
// files can refer to this one.
extern const ToolCommand ExportCommand{
    "export", "een lijst als CSV, voor een rekenblad of CHIRP",     kUsage,   Notes,
    24,       {1, 1, "geen lijst opgegeven", "een lijst tegelijk"}, RunExport};
