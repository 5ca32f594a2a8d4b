/*
 * The spelling of a destination picks the printer: first the /dev/ prefix, then a slash that names
 * no queue instance, and the rest goes to CUPS. The disk is consulted just for a name with one
 * inner slash.
 */
#include "platform/printer.h"

#include <sys/stat.h>

#include <string>

namespace platform {

namespace {

// Borrowed: nothing here deletes it, and MakePrinter does not consult it.
Printer* testPrinter = nullptr;

// QUEUE/INSTANCE, as lp names an lpoptions instance, unless QUEUE is a
// folder here: then it is a file in that folder.
bool NamesInstance(const std::string& destination) {
  const std::size_t slash = destination.find('/');
  // laser/duplex passes with its slash at 5; laser/, ./list and a/b/c do not.
  if (slash == 0 || slash == std::string::npos || destination.starts_with('.') ||
      destination.find('/', slash + 1) != std::string::npos || slash + 1 == destination.size())
    return false;
  struct stat folder;
  // A failed stat counts as no folder, so out/list without a folder out goes to CUPS.
  return stat(destination.substr(0, slash).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode);
}

}  // namespace

std::optional<PrintFormat> PrintFormatNamed(std::string_view name) {
  if (name == "auto") return PrintFormat::Auto;
  if (name == "raw") return PrintFormat::Raw;
  if (name == "pdf") return PrintFormat::Pdf;
  return std::nullopt;
}

std::unique_ptr<Printer> MakePrinter(const std::string& destination, PrintFormat format) {
  if (destination.starts_with("/dev/"))
    return std::make_unique<DevicePrinter>(destination, 30000, format);
  if (destination.find('/') != std::string::npos && !NamesInstance(destination))
    return std::make_unique<FilePrinter>(destination, format);
  return std::make_unique<CupsPrinter>(destination, format);
}

void SetPrinterForTests(Printer* printer) { testPrinter = printer; }
Printer* PrinterForTests() { return testPrinter; }

}  // namespace platform
