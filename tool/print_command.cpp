// print: the printout of F6 from the command line, as a PDF or as the bytes
// F6 prints, into a file or to a printer.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/files/dos_names.h"
#include "core/print/printed_list.h"
#include "core/print/printout_pages.h"
#include "core/text/ascii.h"
#include "core/text/cp437.h"
#include "core/text/utf8.h"
#include "platform/host.h"
#include "platform/print_run.h"
#include "platform/printer.h"
#include "tool/command.h"
#include "tool/messages.h"
#include "tool/tool_args.h"
#include "tool/tool_inputs.h"
#include "tool/tool_outputs.h"

namespace {

constexpr const char* kUsage =
    "Gebruik: km3712-tool print LIJST.km3 [--klant=NAAM] [--project=NUMMER]\n"
    "           [--datum=DD/MM/JJJJ] [--format=pdf|tekst] [-o BESTAND|-]\n"
    "       km3712-tool print LIJST.km3 [...] --printer=BESTEMMING\n"
    "           [--print-format=VORM]\n"
    "\n"
    "Maakt de printout van F6: de kop met naam, projectnummer en datum op elke\n"
    "pagina, een regel per kanaal met een frequentie. Naam en projectnummer worden\n"
    "gecontroleerd en ingekort zoals F6 ze aanneemt, in hoofdletters: de naam\n"
    "hoogstens 35 tekens (A-Z, cijfers, spatie en punt, zoals F6; hier ook de\n"
    "letters met accent van codetabel 437), het nummer hoogstens 8 (cijfers en M).\n"
    "Zonder -o en zonder printer: LIJST.pdf (of LIJST.prn) naast de lijst.\n"
    "\n";

std::string Notes() {
  return "Afsluitstatus: 0 gemaakt; 1 gemaakt, met waarschuwingen (een naam of nummer\n"
         "ingekort, een onbekend papierformaat); 2 niet gemaakt (de lijst ontbreekt of\n"
         "is onleesbaar, een naam, nummer of datum die niet kan, de uitvoer kan niet\n"
         "worden geschreven, de printer is niet gereed of gaf een fout; de reden staat\n"
         "erbij).\n"
         "\n"
         "Voorbeelden:\n"
         "  km3712-tool print RELAIS.km3 --klant=\"Radio B.V.\" --project=12M\n"
         "  km3712-tool print RELAIS.km3 --format=tekst -o relais.prn\n"
         "  km3712-tool print RELAIS.km3 --klant=\"Radio B.V.\" --printer=\n";
}

// What goes into a file: a PDF, or the printout's bytes unchanged. What a printer gets is chosen
// apart from this, with platform::PrintFormat.
enum class PrintoutForm { Pdf, Text };

// 0 means that no signal came. This type is one that a signal handler may write while the program
// reads it.
volatile std::sig_atomic_t stopSignal = 0;

// Only notes the number, as little else is allowed inside a handler; StopSignals raises the signal
// again later.
void OnStop(int signal) { stopSignal = signal; }

// The text of an option as F6 keeps it: in code page 437, capitals, only
// the characters its field takes, cut to its length (with a warning). A
// name also takes the accented letters of code page 437, which a list's
// header shows though F6 cannot type them. False with the problem for a
// character the field does not take.
bool FieldText(const std::string& option, const std::string& value, PrintField field,
               std::string& out, std::vector<std::string>& warnings, std::string& problem) {
  // After false, out holds the characters before the refused one and must not be used.
  out.clear();
  for (std::size_t i = 0; i < value.size();) {
    const std::size_t start = i;
    std::size_t size = 1;
    // size receives the number of bytes the character takes, so i moves on by whole characters and
    // the message below can show all bytes of the refused one.
    const std::optional<char32_t> c = text::DecodeUtf8(value, i, size);
    i += size;
    // Each character becomes one byte, raised to a capital before the test, so small letters are
    // accepted: é, two bytes in UTF-8, is 82h in code page 437 and becomes É, 90h. A character
    // without a place in the code page leaves byte empty and is refused.
    std::optional<std::uint8_t> byte = c ? text::UnicodeToCp437(*c) : std::nullopt;
    const std::uint8_t ch = byte ? text::Cp437Upper(*byte) : 0;
    const bool allowed = byte && (PrintFieldTakes(field, ch) ||
                                  (field == PrintField::Name && text::Cp437AccentedLetter(ch)));
    if (!allowed) {
      problem = "--" + option + ": '" + text::ControlEscaped(value.substr(start, i - start)) +
                "' kan niet; " +
                (field == PrintField::Project ? "alleen cijfers en M"
                                              : "alleen letters, cijfers, spatie en punt");
      return false;
    }
    out.push_back(static_cast<char>(ch));
  }
  const auto length = static_cast<std::size_t>(PrintFieldLength(field));
  // Cut only after every character has been tested, so a wrong character past the limit is still
  // refused. One byte is one character here: a name of 40 letters keeps its first 35, with a
  // warning.
  if (out.size() > length) {
    out.resize(length);
    warnings.push_back("--" + option + " ingekort tot " + std::to_string(length) +
                       " tekens: " + text::Cp437TextToUtf8(out));
  }
  return true;
}

// DD/MM/JJJJ (one-digit day and month too, the year always in four digits:
// 02/01/27 is no date of 27 AD) as the header shows a date.
std::optional<std::string> DateFrom(const std::string& text) {
  int day = 0, month = 0, year = 0;
  char end = 0;
  // Where the year starts. For 02/01/27 this is 6, which leaves 2 of the 8 characters and not the
  // 4 that are asked for. Without a slash rfind gives npos and the sum wraps to 0, but sscanf has
  // then already failed to find three numbers.
  const std::size_t yearStart = text.rfind('/') + 1;
  // Exactly 3 means that nothing follows the year: 02/01/20271 fills end with the last 1 and gives
  // 4. The search for other characters refuses the spaces and signs that %d would accept, as in "
  // 2/+1/2027".
  if (std::sscanf(text.c_str(), "%2d/%2d/%4d%c", &day, &month, &year, &end) != 3 ||
      text.find_first_not_of("0123456789/") != std::string::npos || text.size() - yearStart != 4 ||
      year < 1 || month < 1 || month > 12 || day < 1)
    return std::nullopt;
  // month is known to be 1-12 by now, so it can serve as an index.
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 29/02/2000 is accepted because 2000 divides by 400; 29/02/1900 is refused because 1900 divides
  // by 100 and not by 400.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  return PrintedDateText(day, month, year);
}

// The date in the local time zone; tm counts months from 0 and years from 1900, hence the + 1 and
// the + 1900.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return PrintedDateText(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

// Ctrl+C, SIGTERM and SIGHUP end a wait on the printer at once (a job that
// broke off never reaches the printer), then the signal ends the program as
// usual.
class StopSignals {
 public:
  // Takes over the three signals for the life of the object and keeps each earlier action in
  // previous_ for the destructor. The action has no flags, so without SA_RESTART a signal can
  // break off a blocking system call instead of having it resumed.
  StopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
      sigaction(kSignals[i], &action, &previous_[i]);
    platform::SetStopFlag(&stopSignal);
  }
  // A copy would put the actions back and raise the signal a second time.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals() {
    platform::SetStopFlag(nullptr);
    // The earlier actions must be back before raise: with OnStop still in place the raised signal
    // would only be noted again and the program would go on.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
      sigaction(kSignals[i], &previous_[i], nullptr);
    if (stopSignal != 0) raise(stopSignal);
  }

 private:
  // previous_ runs parallel to this array: the same index in both belongs to the same signal.
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(kSignals)];
};

// A reason said after the message it explains. The message already starts
// with the destination: a reason that names it first (a device's or a
// file's) says it once.
std::string WithReason(std::string message, std::string reason, const std::string& destination) {
  // The destination is escaped first, to compare it as messages print it. For /dev/lp0 the reason
  // "/dev/lp0: geen papier" becomes "geen papier". A reason that is empty, or empty after this,
  // adds no colon to the message.
  if (const std::string named = text::ControlEscaped(destination) + ": "; reason.starts_with(named))
    reason.erase(0, named.size());
  return reason.empty() ? message : message + ": " + reason;
}

// Sends the printout to the printer and waits for the outcome. Failures are reported here; a
// remark after success goes into warnings, for RunPrint to say at the end.
int PrintOnPrinter(const std::string& destination, platform::PrintFormat format,
                   const std::string& printout, const std::string& name,
                   std::vector<std::string>& warnings) {
  const std::string shown = destination.empty() ? "standaardprinter" : destination;
  // Declared before printer and so destroyed after it: the printer object is gone by the time a
  // noted signal is raised again. That happens on every return below, and by default it ends the
  // program there.
  StopSignals signals;
  std::unique_ptr<platform::Printer> printer = platform::MakePrinter(destination, format);
  printer->SetSubject(name);
  if (!printer->Ready()) {
    // After a stop signal the printer's failure is the user's own doing and gets no message.
    if (stopSignal == 0)
      Report(shown, WithReason("printer is niet gereed", printer->Reason(), destination));
    return ExitNotDone;
  }
  if (!printer->Print(printout)) {
    // The same silence after a stop; otherwise a failure without a reason still gets a general
    // text, since part of the printout may be on paper.
    if (stopSignal == 0)
      Report(shown, WithReason("printer fout",
                               printer->Reason().empty() ? "de printout is niet (geheel) gedrukt"
                                                         : printer->Reason(),
                               destination));
    return ExitNotDone;
  }
  // A reason after a successful print is a remark, not a fault: it makes the exit status 1.
  if (!printer->Reason().empty()) warnings.push_back(printer->Reason());
  return ExitClean;
}

// The name the output gets when none is given: the list's, beside it.
std::string OutputBeside(const std::string& list, const char* extension) {
  // The folder part is what remains without the base name: dir/RELAIS.km3 has 14 characters, 10 of
  // them in the base, so "dir/" stays. A list without a folder gives an empty start.
  return list.substr(0, list.size() - BaseOf(list).size()) + ListBaseName(list) + extension;
}

// Checks the options, fields and date before it reads the list, so a wrong command line fails
// without touching a file. The printout is then made once and goes either to the printer or into
// one file; the warnings are held back until that has succeeded.
int RunPrint(const ToolCommand& command, const std::vector<std::string>& args) {
  // Optional, because an option left out differs from an empty one: "--printer=" gives an empty
  // destination, which is the default printer, while no --printer at all means a file.
  std::optional<std::string> output, klant, project, datum, destination;
  std::optional<PrintoutForm> form;
  std::optional<platform::PrintFormat> printFormatChosen;
  std::vector<ToolChoice<platform::PrintFormat>> printFormats;
  for (const platform::PrintFormatName& entry : platform::PrintFormatNames)
    printFormats.push_back({entry.name, entry.format});
  const ToolOption options[] = {
      TextOption('o', "output", "BESTAND", output, "schrijf naar BESTAND; - is standaarduitvoer"),
      ChoiceOption("format", nullptr,
                   {{"pdf", PrintoutForm::Pdf,
                     "de PDF die F6 naar een printer met driver stuurt, op\n"
                     "het papier van het systeem (libpaper, anders A4)\n"
                     "(standaard)"},
                    {"tekst", PrintoutForm::Text, "de bytes die F6 print"}},
                   form),
      TextOption(0, "klant", "NAAM", klant, "de naam van de klant (standaard leeg)"),
      TextOption(0, "project", "NUMMER", project, "het projectnummer (standaard leeg)"),
      TextOption(0, "datum", "DD/MM/JJJJ", datum, "de datum op de kop (standaard vandaag)"),
      TextOption(0, "printer", "BESTEMMING", destination,
                 "print zoals F6: een CUPS-printer (leeg: de\n"
                 "standaardprinter), een printerapparaat (/dev/...) of\n"
                 "een bestand"),
      ChoiceOption("print-format", "VORM", printFormats, printFormatChosen,
                   "wat de printer krijgt, zoals bij km3712: auto\n"
                   "(standaard), raw (de bytes) of pdf"),
  };
  std::vector<std::string> operands;
  if (const auto done = ParseToolArgs(command, args, options, operands)) return *done;
  if (output && destination) return UsageError(command, "-o of --printer, niet beide");
  // form has no value unless --format was given, so even the default "pdf" is refused beside
  // --printer when it is written out.
  if (form && destination)
    return UsageError(command, "--format geldt voor een bestand; voor een printer --print-format");
  if (printFormatChosen && !destination)
    return UsageError(command, "--print-format geldt alleen met --printer");
  const bool pdf = form.value_or(PrintoutForm::Pdf) == PrintoutForm::Pdf;
  // The first entry of PrintFormatNames is the default, so the order of that table matters.
  const platform::PrintFormat printFormat =
      printFormatChosen.value_or(platform::PrintFormatNames[0].format);
  std::vector<std::string> warnings;
  std::string name;
  std::string number;
  std::string problem;
  // Said as every option's wrong value is: the command and where to look.
  if (!FieldText("klant", klant.value_or(""), PrintField::Name, name, warnings, problem) ||
      !FieldText("project", project.value_or(""), PrintField::Project, number, warnings, problem))
    return UsageError(command, problem);
  std::string date = Today();
  if (datum) {
    std::optional<std::string> text = DateFrom(*datum);
    if (!text)
      return UsageError(command,
                        "--datum: '" + text::ControlEscaped(*datum) + "' is geen datum DD/MM/JJJJ");
    date = *text;
  }
  // With a printer this name is not used.
  const std::string target = output.value_or(OutputBeside(operands[0], pdf ? ".pdf" : ".prn"));
  // Only the PDF is kept from a terminal; the text form may be shown there.
  if (pdf && !destination && target == "-" && isatty(STDOUT_FILENO))
    return UsageError(command, "een PDF is binair: niet naar een terminal; gebruik -o BESTAND");

  const std::string& list = operands[0];
  FolderIndex folders;  // every folder of this run read once
  ChannelTableRecord table;
  if (!ReadListArgument(list, table, folders)) return ExitNotDone;
  // Every route below starts from these same bytes: the printer, the PDF and the text file.
  const std::string printout = PrintedList(table, name, number, date);

  if (destination) {
    // A status other than clean has been reported already, or belongs to a stop, so it is returned
    // without the warnings.
    if (const int status = PrintOnPrinter(*destination, printFormat, printout, name, warnings);
        status != ExitClean)
      return status;
  } else {
    std::string bytes = printout;
    if (pdf) {
      // made.reason has two roles: the fault when the outcome is not Done, and a remark beside a
      // finished PDF, which becomes a warning. The output is used only after Done.
      platform::PrintRun made = platform::PrintoutPdf(printout, name);
      if (made.outcome != platform::PrintRun::Outcome::Done) {
        Report(target, WithReason("de PDF kan niet worden gemaakt", made.reason, target));
        return ExitNotDone;
      }
      bytes = std::move(made.output);
      if (!made.reason.empty()) warnings.push_back(made.reason);
    }
    if (!WriteOutputs({{target, bytes}}, folders)) return ExitNotDone;
  }
  // Reached only when the printout was made, so status 1 always means made, with remarks.
  for (const std::string& warning : warnings) Report(list, warning);
  return warnings.empty() ? ExitClean : ExitFindings;
}

}  // namespace

// The 1, 1 allow exactly one list, which is why RunPrint takes operands[0] without a test.
extern const ToolCommand PrintCommand{
    "print", "de printout van F6, als PDF of naar een printer",    kUsage,  Notes,
    24,      {1, 1, "geen lijst opgegeven", "een lijst tegelijk"}, RunPrint};
