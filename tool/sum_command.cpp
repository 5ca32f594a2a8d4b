// sum: the 16-bit sum and CRC-32 of image files, to compare with what a
// device programmer shows.
#include <string>
#include <vector>

#include "core/image/image_sums.h"
#include "tool/command.h"
#include "tool/image_input.h"
#include "tool/messages.h"
#include "tool/tool_args.h"
#include "tool/tool_inputs.h"

namespace {

constexpr const char* kUsage =
    "Gebruik: km3712-tool sum BESTAND... [--format=FORMAAT]\n"
    "\n"
    "Schrijft per EPROM-beeld een regel op standaarduitvoer:\n"
    "  BESTAND: som 1A2B, CRC-32 89ABCDEF\n"
    "de 16-bits som van alle 32768 bytes, zoals een programmer die na het laden\n"
    "toont, en de CRC-32. Gelezen wordt wat decode leest: de HEX-bestanden van\n"
    "dit programma, standaard Intel HEX, Motorola S-record, binaire beelden van\n"
    "32768 bytes en de andere formaten van de SRecord-bibliotheek, met de\n"
    "gegevens op 8000h-FFFFh of op 0000h-7FFFh; bytes zonder record tellen als FFh.\n"
    "BESTAND - is standaardinvoer.\n"
    "\n";

std::string Notes() {
  return "Afsluitstatus: 0 klaar; 1 klaar, maar een dump zonder eindrecord (zijn records\n"
         "geven het hele beeld); 2 een bestand ontbreekt of is geen beeld (de andere\n"
         "worden wel geteld).\n";
}

// Prints one line for each file that can be read. A file that cannot is noted in failed and
// skipped, so one wrong name does not cost the sums of the others.
int RunSum(const ToolCommand& command, const std::vector<std::string>& args) {
  std::optional<std::string_view> formatChosen;
  const ToolOption options[] = {
      DumpFormatOption(formatChosen,
                       "het formaat, zoals bij decode; zonder deze optie\n"
                       "herkend aan de inhoud (Intel HEX, S-record, binair)"),
  };
  std::vector<std::string> operands;
  if (const auto done = ParseToolArgs(command, args, options, operands)) return *done;
  // Standard input can be read to its end only once, so naming - twice is refused before the first
  // file is opened.
  if (!StandardInputOnce(command, operands)) return ExitNotDone;
  const std::string_view format = formatChosen.value_or("");
  bool failed = false, warned = false;
  for (const std::string& path : operands) {
    // A new dump for each file, so that a warning of the file before it cannot count again.
    EpromDump dump;
    if (!ReadDumpFile(path, format, dump)) {
      failed = true;
      continue;
    }
    // ReadDumpFile has already said the warning; here it only counts for the exit status.
    warned = warned || !dump.warning.empty();
    const EpromBytes& image = dump.image;
    // Both values cover the whole image, including the bytes that no record gave, which the reader
    // has filled with FFh.
    PrintLine(MessageName(path) + ": som " + Hex16(ImageSum16(image)) + ", CRC-32 " +
              Hex32(Crc32(image.data(), image.size())));
  }
  // A failure outranks a warning: with one file missing and another without its end record the
  // status is 2, not 1.
  return failed ? ExitNotDone : warned ? ExitFindings : ExitClean;
}

}  // namespace

// At least one file, with SIZE_MAX as no practical upper limit.
extern const ToolCommand SumCommand{"sum", "16-bits som en CRC-32 van EPROM-beelden", kUsage, Notes,
                                    24,    {1, SIZE_MAX, "geen bestand opgegeven"},   RunSum};
