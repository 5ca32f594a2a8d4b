// hex: the EPROM image of one or more lists, as F5 builds it, into Intel HEX
// or a 32 KB binary.
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/files/list_file_access.h"
#include "core/image/eprom_image.h"
#include "core/image/hex_stream.h"
#include "core/image/image_sums.h"
#include "tool/command.h"
#include "tool/messages.h"
#include "tool/test_files.h"
#include "tool/tool_args.h"
#include "tool/tool_inputs.h"
#include "tool/tool_outputs.h"

namespace {

constexpr const char* kUsage =
    "Gebruik: km3712-tool hex LIJST.km3 [-o BESTAND|-] [--format=hex|bin] [--test-dir=MAP]\n"
    "                         [--end-record=kort|standaard]\n"
    "         km3712-tool hex LIJST.km3... --out-dir=MAP [OPTIES]\n"
    "\n"
    "Maakt het EPROM-beeld van een kanaallijst zoals F5 het maakt: dezelfde\n"
    "synthesizerwoorden en per richting hetzelfde testkanaalbestand.\n"
    "\n";

std::string Notes() {
  return "Een bestaand uitvoerbestand wordt pas vervangen als alle nieuwe compleet zijn.\n"
         "Na elk beeld een regel op standaardfout: de lijst, het aantal gebruikte zend-\n"
         "en ontvangkanalen, het testkanaalbestand per richting, de 16-bits som van alle\n"
         "32768 bytes (zoals een programmer die toont) en de CRC-32.\n"
         "\n"
         "De lijst - is standaardinvoer (niet met --out-dir=MAP). Een binair beeld gaat niet\n"
         "naar een terminal.\n\n"
         "Afsluitstatus: 0 klaar; 1 klaar met waarschuwingen (een testkanaalbestand\n"
         "ontbreekt, een kanaal zonder synthesizerinstelling); 2 niet gedaan: niets\n"
         "geschreven.\n"
         "\n"
         "Voorbeelden:\n"
         "  km3712-tool hex klant.km3 --format=bin -o klant.bin\n"
         "  km3712-tool hex lijsten/*.km3 --out-dir=eproms --test-dir=testkanalen\n";
}

enum class ImageForm { Hex, Binary };

int UsedChannels(const ChannelTableRecord& table, bool receive) {
  int used = 0;
  for (const Real6& f : table.Direction(receive)) used += f.IsZero() ? 0 : 1;
  return used;
}

std::string TestUseText(const TestUse& use, const TestFileSet& tests) {
  switch (use.slots) {
    case TestSlots::NotNeeded:
      return "geen";
    case TestSlots::Packed:
      return TestFileNames[use.file];
    case TestSlots::Missing:
      return std::string(TestFileNames[use.file]) +
             (tests.unused[use.file] ? " niet gebruikt" : " niet gevonden");
    case TestSlots::Invalid:
      return std::string(TestFileNames[use.file]) + " ongeldig";
    case TestSlots::Skipped:
      return "overgeslagen";
  }
  return {};
}

// What is said about one image once it is written: its warnings, each with
// the file it is about, and the summary.
struct ListImage {
  std::string list;
  std::vector<std::pair<std::string, std::string>> warnings;
  std::string summary;
};

// Builds one list's image and writes it to its temporary file at once, so
// that memory does not grow with the number of lists; false after a message
// when the list is unusable or the output cannot be written.
bool BuildOne(const std::string& list, const std::string& testDir, bool binary, EndRecordForm end,
              const std::string& outputPath, FolderIndex& folders, OutputBatch& outputs,
              std::vector<ListImage>& images) {
  ChannelTableRecord table;
  if (!ReadListArgument(list, table, folders)) return false;
  const TestFileSet tests = ReadTestFiles(testDir, table, folders);
  const EpromBuild build = MakeEpromImage(table, tests.files);
  ListImage said{list, {}, {}};

  if (auto warning = TestFileWarning(build, tests, list)) said.warnings.push_back(*warning);
  // From the build's own pass: no word is computed twice.
  for (const UnsetChannel& unset : build.unset) {
    said.warnings.emplace_back(list, ChannelFreqText(unset.channel, unset.receive, unset.freq) +
                                         "geen synthesizerinstelling; het EPROM krijgt 0, 0, 0");
  }

  const bool written =
      binary ? outputs.Add(outputPath,
                           std::string_view(reinterpret_cast<const char*>(build.image.data()),
                                            build.image.size()))
             : outputs.Add(outputPath, HexFileContents(build.image, end));
  if (!written) return false;

  said.summary = CountText(UsedChannels(table, false), "zendkanaal", "zendkanalen") + ", " +
                 CountText(UsedChannels(table, true), "ontvangkanaal", "ontvangkanalen") +
                 "; testkanalen zenden " + TestUseText(build.transmit, tests) + ", ontvangen " +
                 TestUseText(build.receive, tests) + "; som " + Hex16(ImageSum16(build.image)) +
                 ", CRC-32 " + Hex32(Crc32(build.image.data(), build.image.size()));
  images.push_back(std::move(said));
  return true;
}

int RunHex(const ToolCommand& command, const std::vector<std::string>& args) {
  std::optional<std::string> output, outDir, testDirGiven;
  std::optional<ImageForm> format;
  std::optional<EndRecordForm> endRecord;
  const ToolOption options[] = {
      TextOption('o', "output", "BESTAND", output,
                 "schrijf naar BESTAND; - is standaarduitvoer\n"
                 "(standaard KM3712.hex, met --format=bin KM3712.bin)"),
      TextOption(0, "out-dir", "MAP", outDir,
                 "een bestand per lijst: MAP/NAAM.hex of MAP/NAAM.bin"),
      ChoiceOption("format", nullptr,
                   {{"hex", ImageForm::Hex,
                     "Intel HEX, byte voor byte wat F5, F1 in KM3712.hex\n"
                     "schrijft (standaard)"},
                    {"bin", ImageForm::Binary,
                     "de 32768 bytes van het beeld, offset 0 eerst, zoals een\n"
                     "USB-programmer een EPROM van 32 KB laadt"}},
                   format),
      ChoiceOption("end-record", nullptr,
                   {{"kort", EndRecordForm::Short,
                     "eindrecord \":00000001\", zoals F5 het schrijft (standaard)"},
                    {"standaard", EndRecordForm::Standard,
                     "eindrecord \":00000001FF\", voor programma's die dat eisen"}},
                   endRecord),
      TestDirOption(testDirGiven),
  };
  std::vector<std::string> operands;
  if (const auto done = ParseToolArgs(command, args, options, operands)) return *done;
  const bool binary = format == ImageForm::Binary;
  if (binary && endRecord)
    return UsageError(command, "'--end-record' geldt alleen voor --format=hex");
  const EndRecordForm end = endRecord.value_or(EndRecordForm::Short);

  if (outDir && output) return UsageError(command, "'-o' en '--out-dir' gaan niet samen");
  if (outDir && std::count(operands.begin(), operands.end(), "-") > 0)
    return UsageError(command, "standaardinvoer heeft geen naam voor '--out-dir'");
  if (binary && output == "-" && isatty(STDOUT_FILENO))
    return UsageError(command, "een binair beeld niet naar een terminal; gebruik -o BESTAND");
  if (!outDir && operands.size() > 1)
    return UsageError(command, "meer dan een lijst vraagt '--out-dir=MAP'");
  const std::string testDir = testDirGiven.value_or(".");
  if (testDirGiven && !CheckDirectory(testDir)) return ExitNotDone;
  if (outDir && !CheckDirectory(*outDir)) return ExitNotDone;

  FolderIndex folders;  // every folder of this run read once
  const char* extension = binary ? ".bin" : ".hex";
  std::vector<std::string> targets;
  std::set<std::string> taken;
  for (const std::string& list : operands) {
    // The default output is looked up only when it is the output.
    targets.push_back(outDir   ? *outDir + "/" + ListBaseName(list) + extension
                      : output ? *output
                               : FindOnDisk(std::string("KM3712") + extension, folders));
    if (!taken.insert(targets.back()).second) {
      Report(list,
             "zou " + MessageName(targets.back()) + " schrijven, dat een andere lijst al krijgt");
      return ExitNotDone;
    }
  }
  std::vector<std::string> inputs = operands;
  for (const char* name : TestFileNames) inputs.push_back(testDir + "/" + name);
  if (!DistinctOutputs(targets, inputs, folders)) return ExitNotDone;

  OutputBatch outputs(folders);
  std::vector<ListImage> images;
  for (std::size_t i = 0; i < operands.size(); ++i)
    if (!BuildOne(operands[i], testDir, binary, end, targets[i], folders, outputs, images))
      return ExitNotDone;
  // Warnings about images that were not written would only confuse.
  if (!outputs.Commit()) return ExitNotDone;
  bool warned = false;
  for (const ListImage& image : images) {
    for (const auto& [file, text] : image.warnings) Report(file, text);
    warned = warned || !image.warnings.empty();
    Report(image.list, image.summary);
  }
  return warned ? ExitFindings : ExitClean;
}

}  // namespace

extern const ToolCommand HexCommand{"hex",  "het EPROM-beeld van een lijst als Intel HEX of binair",
                                    kUsage, Notes,
                                    26,     {1, SIZE_MAX, "geen lijst opgegeven"},
                                    RunHex};
