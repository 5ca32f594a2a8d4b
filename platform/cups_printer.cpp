// A CUPS destination, printed by km3712-print: this side only says what to
// print where, and bounds the wait.
#include <string>
#include <utility>
#include <vector>

#include "core/text/cp437.h"
#include "platform/print_run.h"
#include "platform/printer.h"

namespace platform {

namespace {

const char* FormatWord(PrintFormat format) {
  switch (format) {
    case PrintFormat::Raw:
      return "--format=raw";
    case PrintFormat::Pdf:
      return "--format=pdf";
    case PrintFormat::Auto:
      break;
  }
  return "--format=auto";
}

}  // namespace

bool CupsPrinter::Ready() {
  const PrintRun run = RunPrintProgram({"--ready", "--printer=" + name_}, {}, true);
  reason_ = run.reason;
  // A print program that cannot run or breaks down says nothing about the
  // printer: the printout that follows fails with that reason.
  broken_ = run.outcome == PrintRun::Outcome::Failed;
  return run.outcome == PrintRun::Outcome::Done || broken_;
}

bool CupsPrinter::Print(std::string_view bytes) {
  if (std::exchange(broken_, false)) return false;
  const PrintRun run = RunPrintProgram(
      {"--printer=" + name_, FormatWord(format_), "--subject=" + text::Cp437TextToUtf8(subject_)},
      bytes, false);
  reason_ = run.reason;
  return run.outcome == PrintRun::Outcome::Done;
}

}  // namespace platform
