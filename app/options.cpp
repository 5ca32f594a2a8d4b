/*
 * Turns the parameters into a CommandLine and builds the help text. Each parameter is tried
 * against the switches first and then against the options that carry a value; one that matches
 * nothing, or carries an unusable value, changes nothing. main parses for --help and --version,
 * and StartUp parses the same parameters again for the settings, so parsing only fills the record
 * and acts on nothing.
 */
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/image/eprom_image.h"
#include "platform/printer.h"

namespace {

std::optional<std::string> ValueOf(std::string_view arg, std::string_view name) {
  // The strict comparison refuses an empty value: "--serial=" alone counts as not given, and
  // StartUp then keeps the default device.
  if (arg.size() > name.size() && arg.starts_with(name))
    return std::string(arg.data() + name.size(), arg.size() - name.size());
  return std::nullopt;
}

// Decimal digits only; anything else leaves the option unset.
std::optional<std::size_t> ByteCount(const std::string& text) {
  std::size_t bytes = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, bytes);
  // from_chars stops at the first non-digit without an error, so "4100x" is caught by the stop
  // position; a sign in front or a number too large for size_t is caught by the error.
  if (error != std::errc() || stop != end) return std::nullopt;
  return bytes;
}

// "auto|raw|pdf": the names the printer takes.
std::string PrintFormatChoices() {
  std::string names;
  for (const platform::PrintFormatName& entry : platform::PrintFormatNames)
    names += (names.empty() ? "" : "|") + std::string(entry.name);
  return names;
}

// "UHFTEST, VHF1TEST en VHF2TEST": the names /O frees, as F4 takes them.
std::string TestFilesInWords() {
  std::vector<std::string> names;
  for (const std::string_view file : TestFileNames)
    names.emplace_back(file.substr(0, file.find('.')));
  std::sort(names.begin(), names.end());
  std::string words;
  // With three names the separators are none, ", " and " en ".
  for (std::size_t i = 0; i < names.size(); ++i)
    words += (i == 0 ? "" : i + 1 == names.size() ? " en " : ", ") + names[i];
  return words;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (const std::string& arg : args) {
    // The whole parameter must match, so "/OS" sets neither switch.
    if (arg == "/O" || arg == "/o") {
      line.allowReservedNames = true;
    } else if (arg == "/S" || arg == "/s") {
      line.bandCheckOff = true;
    } else if (arg == "--help") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (auto serial = ValueOf(arg, "--serial=")) {
      line.serialDevice = serial;
    } else if (auto printer = ValueOf(arg, "--printer=")) {
      line.printer = printer;
    } else if (auto format = ValueOf(arg, "--print-format=")) {
      // An unknown word does not undo an earlier valid one; of several valid ones the last counts.
      if (platform::PrintFormatNamed(*format)) line.printFormat = format;
    } else if (auto memory = ValueOf(arg, "--screen-memory=")) {
      // This tests whether a number was read, not its value: 0 is accepted, and then the first
      // SaveScreen ends the program.
      if (auto bytes = ByteCount(*memory)) line.screenMemory = bytes;
    }
  }
  return line;
}

std::string UsageText() {
  // The format choices and file names come from tables, but the explanation of auto, raw and pdf
  // is fixed text that a new format would have to be added to.
  return "Gebruik: km3712 [/O] [/S] [--serial=APPARAAT] [--printer=BESTEMMING]\n"
         "              [--print-format=" +
         PrintFormatChoices() +
         "]\n"
         "\n"
         "Programmeerdata voor de KM3712: kanaallijst invoeren, laden, saven,\n"
         "EPROM-data aanmaken (KM3712.hex of naar de programmer) en printen.\n"
         "\n"
         "  /O                    testkanaalbestanden " +
         TestFilesInWords() +
         "\n"
         "                        mogen worden overschreven\n"
         "  /S                    geen bandcontrole bij het invoeren\n"
         "  --serial=APPARAAT     seriele poort naar de programmer (standaard /dev/ttyS0)\n"
         "  --printer=BESTEMMING  CUPS-printer (WACHTRIJ of WACHTRIJ/INSTANTIE, zoals\n"
         "                        lp), printerapparaat (/dev/...) of bestand; zonder\n"
         "                        deze optie de standaardprinter\n"
         "  --print-format=VORM   auto (standaard): een bestand, een apparaat, een\n"
         "                        CUPS-wachtrij zonder driver en een die alleen tekst\n"
         "                        neemt krijgen de bytes, elke andere een PDF; raw:\n"
         "                        altijd de bytes; pdf: altijd een PDF\n"
         "  --screen-memory=BYTES geheugen voor schermkopieen, om te testen\n"
         "  --help                deze tekst\n"
         "  --version             versienummer\n";
}
