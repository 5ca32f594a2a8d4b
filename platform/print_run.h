// Running km3712-print, the program that holds every use of the print
// libraries, so that neither km3712 nor km3712-tool ever maps one: the
// printout goes in on its standard input, the outcome comes back as its
// exit status and one line of reason. This side owns every bound and every
// stop: the program is ended at once when the user stops, or when it shows
// no sign of life within the bound.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PrintRun {
  enum class Outcome { Done, NotReady, Failed, Stopped };
  Outcome outcome = Outcome::Failed;
  // Its line of reason, control bytes escaped: why it was not ready or
  // failed, a warning when it was done, or why it could not run at all.
  std::string reason;
  std::string output;    // what it wrote on standard output (a PDF)
  bool stalled = false;  // given up on: no sign of life within the bound
};

// Every exchange with the print server, and every stall of a job, ends
// within this.
inline constexpr int PrintBoundMs = 10000;

// Runs the print program with args. With wholeRun the bound holds for the
// whole run (a readiness check); else for each stretch without a sign of
// life. Stopped (the program ended, nothing said) when the user stopped.
PrintRun RunPrintProgram(const std::vector<std::string>& args, std::string_view input,
                         bool wholeRun, int boundMs = PrintBoundMs);

// The printout as a PDF on the system's paper; Done with the PDF in
// output (and a warning in reason), else why not.
PrintRun PrintoutPdf(std::string_view printout, std::string_view subjectCp437);

}  // namespace platform
