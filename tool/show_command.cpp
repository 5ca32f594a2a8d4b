// show: a list as text, with the band of every frequency and a mark where
// something is wrong with it.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/freq/band_table.h"
#include "core/image/findings.h"
#include "tool/command.h"
#include "tool/messages.h"
#include "tool/tool_args.h"
#include "tool/tool_inputs.h"

namespace {

constexpr const char* kUsage =
    "Gebruik: km3712-tool show LIJST.km3 [--all] [--textconv]\n"
    "\n"
    "Toont de lijst op standaarduitvoer: per kanaal de zend- en ontvangfrequentie\n"
    "zoals de schermen ze tonen, de band van elke frequentie, en een opmerking bij\n"
    "een frequentie buiten de band van haar richting, zonder synthesizerinstelling\n"
    "of niet op het stapraster (het synthesizerwoord geeft de frequentie niet tot\n"
    "op 1 Hz terug).\n"
    "\n";

std::string Notes() {
  return "De lijst - is standaardinvoer.\n\n"
         "Afsluitstatus: 0 geen opmerkingen; 1 wel opmerkingen (met --textconv 0); 2 de\n"
         "lijst ontbreekt of is onleesbaar.\n"
         "\n"
         "Lijsten in git als tekst vergelijken (git diff, git log -p):\n"
         "  echo '*.[kK][mM]3 diff=km3712' >> .gitattributes\n"
         "  git config diff.km3712.textconv \"km3712-tool show --textconv\"\n";
}

// The band a frequency lies in: its direction's when it is inside that one,
// else the first that holds it, edges included.
std::string BandColumn(const Real6& f, const std::optional<Band>& band) {
  if (f.IsZero()) return "";
  if (band && InBand(*band, f)) return BandText(*band);
  for (const Band& other : BandTable)
    if (InBand(other, f)) return BandText(other);
  return "-";
}

// One line of the listing, the heading included: the columns line up for
// every frequency of up to 9 places.
std::string Row(const std::string& channel, const std::string& tx, const std::string& txBand,
                const std::string& rx, const std::string& rxBand, const std::string& marks) {
  char text[128];
  std::snprintf(text, sizeof text, "%6s  %9s  %-11s  %9s  %-11s  ", channel.c_str(), tx.c_str(),
                txBand.c_str(), rx.c_str(), rxBand.c_str());
  std::string line = text + marks;
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

int RunShow(const ToolCommand& command, const std::vector<std::string>& args) {
  bool all = false, textconv = false;
  const ToolOption options[] = {
      FlagOption("all", all, "ook de kanalen zonder frequentie"),
      // git takes a textconv's status 1 as a failure: findings are in the
      // text, the status says only whether it was written.
      FlagOption("textconv", textconv,
                 "voor git diff: dezelfde tekst, afsluitstatus 0 ook met\n"
                 "opmerkingen"),
  };
  std::vector<std::string> operands;
  if (const auto done = ParseToolArgs(command, args, options, operands)) return *done;
  FolderIndex folders;  // every folder of this run read once
  ChannelTableRecord table;
  if (!ReadListArgument(operands[0], table, folders)) return ExitNotDone;

  const std::optional<Band> bands[] = {DirectionBand(table, false), DirectionBand(table, true)};
  bool marked = false;
  PrintLine(Row("kanaal", "zenden", "band", "ontvangen", "band", "opmerkingen"));
  for (int n = 0; n < ChannelCount; ++n) {
    const Real6& tx = table.TxFreq[n];
    const Real6& rx = table.RxFreq[n];
    if (!all && tx.IsZero() && rx.IsZero()) continue;
    std::string marks;
    for (const bool receive : {false, true}) {
      for (const Finding& finding :
           FrequencyFindings(n, receive, table.Direction(receive)[n], bands[receive])) {
        marks += (marks.empty() ? "" : "; ") + std::string(receive ? "ontvangen: " : "zenden: ") +
                 finding.reason;
      }
    }
    marked = marked || !marks.empty();
    PrintLine(Row(std::to_string(n), FormatFreq(tx), BandColumn(tx, bands[0]), FormatFreq(rx),
                  BandColumn(rx, bands[1]), marks));
  }
  return marked && !textconv ? ExitFindings : ExitClean;
}

}  // namespace

extern const ToolCommand ShowCommand{"show", "een lijst als tekst, met opmerkingen",
                                     kUsage, Notes,
                                     19,     {1, 1, "geen lijst opgegeven", "een lijst tegelijk"},
                                     RunShow};
