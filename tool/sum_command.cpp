// sum: the 16-bit sum and CRC-32 of image files, to compare with what a
// device programmer shows.
#include <string>
#include <vector>

#include "progdata/image_sums.h"
#include "tool/command.h"
#include "tool/image_input.h"
#include "tool/messages.h"
#include "tool/tool_args.h"

namespace {

constexpr const char* kHelp =
    "Gebruik: km3712-tool sum BESTAND... [--format=hex|bin]\n"
    "\n"
    "Schrijft per EPROM-beeld een regel op standaarduitvoer:\n"
    "  BESTAND: som 1A2B, CRC-32 89ABCDEF\n"
    "de 16-bits som van alle 32768 bytes, zoals een programmer die na het laden\n"
    "toont, en de CRC-32. Gelezen worden de HEX-bestanden van dit programma,\n"
    "standaard Intel HEX (gegevens op 8000h-FFFFh of op 0000h-7FFFh; bytes zonder\n"
    "record tellen als FFh) en binaire beelden van 32768 bytes.\n"
    "\n"
    "      --format=hex|bin  het formaat; zonder deze optie: HEX als het bestand met\n"
    "                        ':' begint, binair bij 32768 bytes\n"
    "  -h, --help            deze tekst\n"
    "\n"
    "Afsluitstatus: 0 klaar; 2 een bestand ontbreekt of is geen beeld (de andere\n"
    "worden wel geteld).\n";

int RunSum(const ToolCommand& command, const std::vector<std::string>& args) {
  ToolArgs parsed;
  if (!ParseToolArgs(command, args, {{"format", 0, true}}, parsed)) return ExitNotDone;
  if (parsed.help) return PrintHelp(command);
  if (parsed.operands.empty()) return UsageError(command, "geen bestand opgegeven");
  ImageFormat format = ImageFormat::Guess;
  if (const std::optional<std::string> name = parsed.Value("format")) {
    const int choice = ChooseValue(command, "format", *name, {"hex", "bin"});
    if (choice < 0) return ExitNotDone;
    format = choice == 0 ? ImageFormat::Hex : ImageFormat::Binary;
  }
  bool failed = false;
  for (const std::string& path : parsed.operands) {
    EpromBytes image;
    if (!ReadImageFile(path, format, image)) {
      failed = true;
      continue;
    }
    PrintLine(path + ": som " + Hex16(ImageSum16(image)) + ", CRC-32 " +
              Hex32(Crc32(image.data(), image.size())));
  }
  return failed ? ExitNotDone : ExitClean;
}

}  // namespace

extern const ToolCommand SumCommand{"sum", "16-bits som en CRC-32 van EPROM-beelden", kHelp,
                                    RunSum};
