// export: a list as CSV, for a spreadsheet or for CHIRP.
#include <string>
#include <vector>

#include "core/exchange/chirp_csv.h"
#include "core/exchange/csv_list.h"
#include "tool/command.h"
#include "tool/messages.h"
#include "tool/tool_args.h"
#include "tool/tool_files.h"

namespace {

constexpr const char* kHelp =
    "Gebruik: km3712-tool export LIJST.km3 [-o BESTAND.csv|-] [--chirp] [--semicolon]\n"
    "\n"
    "Schrijft de lijst als CSV: de kop kanaal,zenden,ontvangen en een regel per\n"
    "kanaal met een frequentie, in MHz; een lege cel voor een richting zonder\n"
    "frequentie. Elke waarde krijgt zo weinig decimalen als nodig is om bij import\n"
    "dezelfde zes bytes terug te geven. Een waarde die geen tekst teruggeeft\n"
    "(zeldzaam) wordt exact geschreven, met een waarschuwing.\n"
    "\n"
    "  -o BESTAND            schrijf naar BESTAND; - is standaarduitvoer (standaard)\n"
    "      --chirp           de generieke CSV van CHIRP: Location, Frequency (ontvangen),\n"
    "                        Duplex en Offset (zenden), zes decimalen\n"
    "      --semicolon       ; tussen de cellen en een decimale komma, zoals een\n"
    "                        Nederlands rekenblad het bewaart (CHIRP zelf leest alleen\n"
    "                        komma's)\n"
    "  -h, --help            deze tekst\n"
    "\n"
    "Een kanaal met zenden maar zonder ontvangen kent CHIRP niet: het wordt met een\n"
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

int RunExport(const ToolCommand& command, const std::vector<std::string>& args) {
  ToolArgs parsed;
  if (!ParseToolArgs(command, args,
                     {{"output", 'o', true}, {"chirp", 0, false}, {"semicolon", 0, false}},
                     parsed)) {
    return ExitNotDone;
  }
  if (parsed.help) return PrintHelp(command);
  if (parsed.operands.size() != 1) {
    return UsageError(command,
                      parsed.operands.empty() ? "geen lijst opgegeven" : "een lijst tegelijk");
  }
  const std::string& list = parsed.operands[0];
  ChannelTableRecord table;
  if (!ReadListArgument(list, table)) return ExitNotDone;

  const bool semicolon = parsed.Has("semicolon");
  const CsvExport csv =
      parsed.Has("chirp") ? WriteChirpCsv(table, semicolon) : WritePlainCsv(table, semicolon);
  if (!WriteOutputs({{parsed.Value("output").value_or("-"), csv.bytes}})) return ExitNotDone;
  for (const std::string& warning : csv.warnings) Report(list, warning);
  return csv.warnings.empty() ? ExitClean : ExitFindings;
}

}  // namespace

extern const ToolCommand ExportCommand{"export", "een lijst als CSV, voor een rekenblad of CHIRP",
                                       kHelp, RunExport};
