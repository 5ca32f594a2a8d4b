// km3712-print: run by km3712 (F6) and km3712-tool print, never by hand in
// normal use.
//
//   km3712-print --ready [--printer=DEST]
//   km3712-print [--printer=DEST] [--format=auto|raw|pdf] [--subject=NAME] < PRINTOUT
//   km3712-print --pdf [--subject=NAME] < PRINTOUT > PDF
//
// DEST is a CUPS destination (QUEUE or QUEUE/INSTANCE; empty: the user's
// default). Exit status 0: ready, or done (a line on standard error is then
// a warning); 1: not ready; 2: failed. Every other outcome is one line of
// reason on standard error.
#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/whole_io.h"
#include "platform/print_program/print_program.h"

namespace print_program {

namespace {

constexpr int kProgressFd = 3;

constexpr const char* kUsage =
    "Gebruik: km3712-print --ready [--printer=BESTEMMING]\n"
    "         km3712-print [--printer=BESTEMMING] [--format=auto|raw|pdf]\n"
    "                      [--subject=NAAM] < PRINTOUT\n"
    "         km3712-print --pdf [--subject=NAAM] < PRINTOUT > PDF\n"
    "\n"
    "Het printprogramma van km3712 (F6) en km3712-tool print; die starten het.\n"
    "BESTEMMING is een CUPS-wachtrij (WACHTRIJ of WACHTRIJ/INSTANTIE; leeg: de\n"
    "standaardprinter). Afsluitstatus: 0 gereed of gedrukt (een regel op\n"
    "standaardfout is dan een waarschuwing), 1 niet gereed, 2 niet gedrukt; de\n"
    "reden staat op standaardfout.\n";

int Say(int status, const std::string& line) {
  if (!line.empty()) {
    const std::string text = line + "\n";
    WriteWhole(STDERR_FILENO, text);
  }
  return status;
}

std::optional<std::string> ValueOf(std::string_view arg, std::string_view name) {
  if (!arg.starts_with(name)) return std::nullopt;
  return std::string(arg.substr(name.size()));
}

int Run(const std::vector<std::string_view>& args) {
  bool ready = false;
  bool pdf = false;
  std::string destination;
  std::string subject;
  Format format = Format::Auto;
  for (std::string_view arg : args) {
    if (arg == "--help") {
      WriteWhole(STDOUT_FILENO, kUsage);
      return Done;
    } else if (arg == "--ready") {
      ready = true;
    } else if (arg == "--pdf") {
      pdf = true;
    } else if (auto value = ValueOf(arg, "--printer=")) {
      destination = *value;
    } else if (auto subjectValue = ValueOf(arg, "--subject=")) {
      subject = *subjectValue;
    } else if (arg == "--format=auto" || arg == "--format=raw" || arg == "--format=pdf") {
      format = arg == "--format=raw"   ? Format::Raw
               : arg == "--format=pdf" ? Format::Pdf
                                       : Format::Auto;
    } else {
      return Say(Failed, "km3712-print: onbekende optie '" + std::string(arg) +
                             "' (dit programma wordt door km3712 en km3712-tool gestart)");
    }
  }
  if (ready) {
    std::string reason;
    return Say(CheckReady(destination, reason), reason);
  }
  std::string printout;
  if (!ReadWhole(STDIN_FILENO, printout)) return Say(Failed, "de printout kan niet worden gelezen");
  std::string reason;
  std::string warning;
  if (pdf) {
    std::string document;
    const Sheet sheet = SystemSheet(warning);
    if (!MakePdf(printout, subject, sheet, document, reason)) return Say(Failed, reason);
    if (!WriteWhole(STDOUT_FILENO, document))
      return Say(Failed, "de PDF kan niet worden doorgegeven");
    return Say(Done, warning);
  }
  const Status status = PrintOnQueue(destination, format, printout, subject, reason, warning);
  return Say(status, status == Done ? warning : reason);
}

}  // namespace

void Progress() {
  // Only the caller's pipe: run by hand, descriptor 3 may be a file of the
  // user's, which must not fill with dots.
  static bool open = [] {
    struct stat pipe;
    return fstat(kProgressFd, &pipe) == 0 && S_ISFIFO(pipe.st_mode);
  }();
  if (open && write(kProgressFd, ".", 1) < 0 && errno != EINTR && errno != EAGAIN) open = false;
}

}  // namespace print_program

int main(int argc, char** argv) {
  // A caller that went away takes this program with it, and a closed
  // progress pipe is an error to see, not a signal to die of.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return print_program::Run(args);
}
