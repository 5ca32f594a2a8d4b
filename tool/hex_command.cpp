// hex: the EPROM image of one or more lists, as F5 builds it, into Intel HEX,
// a 32 KB binary, or any format the SRecord library writes.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/dump/eprom_dump.h"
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
    "Gebruik: km3712-tool hex LIJST.km3 [-o BESTAND|-] [--format=FORMAAT]\n"
    "                         [--offset=ADRES] [--test-dir=MAP]\n"
    "                         [--end-record=kort|standaard]\n"
    "         km3712-tool hex LIJST.km3... --out-dir=MAP [OPTIES]\n"
    "\n"
    "Maakt het EPROM-beeld van een kanaallijst zoals F5 het maakt: dezelfde\n"
    "synthesizerwoorden en per richting hetzelfde testkanaalbestand.\n"
    "\n";

// The library's formats hex writes, as the help lists them.
std::string LibraryFormatList() {
  std::string names;
  for (std::string_view name : WritableDumpFormats())
    names += (names.empty() ? "" : ", ") + std::string(name);
  return names;
}

std::string Notes() {
  return "De formaten van de SRecord-bibliotheek, record voor record zoals srec_cat\n"
         "ze schrijft en met het eindrecord van het formaat (met startadres 0000h waar\n"
         "het formaat er een vraagt); srec is motorola:\n" +
         WrapWords(LibraryFormatList(), 2) +
         "\n"
         "Een bestaand uitvoerbestand wordt pas vervangen als alle nieuwe compleet zijn.\n"
         "Na elk beeld een regel op standaardfout: de lijst, het aantal gebruikte zend-\n"
         "en ontvangkanalen, het testkanaalbestand per richting, de 16-bits som van alle\n"
         "32768 bytes (zoals een programmer die toont) en de CRC-32.\n"
         "\n"
         "De lijst - is standaardinvoer (niet met --out-dir=MAP). Een binair beeld gaat\n"
         "niet naar een terminal.\n\n"
         "Afsluitstatus: 0 klaar; 1 klaar met waarschuwingen (een testkanaalbestand\n"
         "ontbreekt, een kanaal zonder synthesizerinstelling); 2 niet gedaan: niets\n"
         "geschreven.\n"
         "\n"
         "Voorbeelden:\n"
         "  km3712-tool hex klant.km3 --format=bin -o klant.bin\n"
         "  km3712-tool hex klant.km3 --format=srec --offset=0 -o klant.s19\n"
         "  km3712-tool hex lijsten/*.km3 --out-dir=eproms --test-dir=testkanalen\n";
}

// A zero frequency marks a direction the channel does not use. The directions are counted
// separately, so a channel with both frequencies counts once in each of the two calls made for the
// summary.
int UsedChannels(const ChannelTableRecord& table, bool receive) {
  int used = 0;
  for (const Real6& f : table.Direction(receive)) used += f.IsZero() ? 0 : 1;
  return used;
}

// Gives the short form for the summary line. use.file indexes both TestFileNames and tests.unused,
// and is read only in the cases that concern a file: Packed, Missing and Invalid.
std::string TestUseText(const TestUse& use, const TestFileSet& tests) {
  switch (use.slots) {
    case TestSlots::NotNeeded:
      return "geen";
    case TestSlots::Packed:
      return TestFileNames[use.file];
    case TestSlots::Missing:
      // Missing covers two situations: a file marked in tests.unused is reported as not used,
      // otherwise as not found.
      return std::string(TestFileNames[use.file]) +
             (tests.unused[use.file] ? " niet gebruikt" : " niet gevonden");
    case TestSlots::Invalid:
      return std::string(TestFileNames[use.file]) + " ongeldig";
    case TestSlots::Skipped:
      return "overgeslagen";
  }
  // Reached only by a value outside the cases above. With no default in the switch, a compiler can
  // warn when a new TestSlots value is not handled.
  return {};
}

// Both directions' test channels; one phrase where both lack the same
// file (the receive part, skipped, would have read the file that failed).
std::string TestUsesText(const EpromBuild& build, const TestFileSet& tests) {
  if (build.receive.slots == TestSlots::Skipped && build.receive.file == build.transmit.file)
    return "zenden en ontvangen " + TestUseText(build.transmit, tests);
  return "zenden " + TestUseText(build.transmit, tests) + ", ontvangen " +
         TestUseText(build.receive, tests);
}

// What is said about one image once it is written: its warnings, each with
// the file it is about, and the summary.
struct ListImage {
  // The list as given on the command line; the summary is reported under this name.
  std::string list;
  // Pairs of file and text. The file need not be the list: TestFileWarning supplies its own pair.
  std::vector<std::pair<std::string, std::string>> warnings;
  std::string summary;
};

// What each image is written as.
struct ImageForm {
  enum Kind { Hex, Binary, Library } kind = Hex;
  std::string_view library;  // the format's name, for Library
  std::uint32_t base = 0x8000;
  EndRecordForm end = EndRecordForm::Short;
};

// The text of the image as the form asks; none after a message naming the
// list.
std::optional<std::string> ImageText(const EpromBytes& image, const ImageForm& form,
                                     const std::string& list) {
  switch (form.kind) {
    case ImageForm::Hex:
      return HexFileContents(image, form.end);
    case ImageForm::Binary:
      return std::string(reinterpret_cast<const char*>(image.data()), image.size());
    case ImageForm::Library:
      break;
  }
  DumpWrite write = WriteEpromDump(image, form.base, form.library);
  if (!write.text)
    Report(list, write.reason + " (kies een ander adres met --offset); niets geschreven");
  return std::move(write.text);
}

// Builds one list's image and writes it to its temporary file at once, so
// that memory does not grow with the number of lists; false after a message
// when the list is unusable or the output cannot be written.
bool BuildOne(const ToolCommand& command, const std::string& list, const std::string& testDir,
              const ImageForm& form, const std::string& outputPath, FolderIndex& folders,
              OutputBatch& outputs, std::vector<ListImage>& images) {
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

  const std::optional<std::string> text = ImageText(build.image, form, list);
  if (!text) return false;
  // Of the library's formats some are binary; that is known once written.
  if (outputPath == "-" && form.kind == ImageForm::Library && isatty(STDOUT_FILENO) &&
      !std::all_of(text->begin(), text->end(), [](char c) {
        return (c >= ' ' && c <= '~') || c == '\t' || c == '\r' || c == '\n';
      })) {
    UsageError(command, std::string(form.library) +
                            " is een binair formaat: niet naar een terminal; gebruik -o BESTAND");
    return false;
  }
  if (!outputs.Add(outputPath, *text)) return false;

  said.summary = CountText(UsedChannels(table, false), "zendkanaal", "zendkanalen") + ", " +
                 CountText(UsedChannels(table, true), "ontvangkanaal", "ontvangkanalen") +
                 "; testkanalen " + TestUsesText(build, tests) + "; som " +
                 Hex16(ImageSum16(build.image)) + ", CRC-32 " +
                 Hex32(Crc32(build.image.data(), build.image.size()));
  images.push_back(std::move(said));
  return true;
}

// An address as hex digits, with or without 0x before them or h after;
// none when the image would not fit below 4 GB.
std::optional<std::uint32_t> ParseOffset(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X"))
    text.remove_prefix(2);
  else if (text.ends_with("h") || text.ends_with("H"))
    text.remove_suffix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      value > 0x100000000ull - EpromSize)
    return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

int RunHex(const ToolCommand& command, const std::vector<std::string>& args) {
  std::optional<std::string> output, outDir, testDirGiven, offset;
  std::optional<std::string_view> format;
  std::optional<EndRecordForm> endRecord;
  // hex, srec and bin first, as decode lists them, then the library's.
  std::vector<ToolChoice<std::string_view>> formats = {
      {"hex", "hex"}, {"srec", "srec"}, {"bin", "bin"}};
  for (std::string_view name : WritableDumpFormats()) formats.push_back({name, name});
  const ToolOption options[] = {
      TextOption('o', "output", "BESTAND", output,
                 "schrijf naar BESTAND; - is standaarduitvoer\n"
                 "(standaard KM3712.hex, met --format=bin KM3712.bin,\n"
                 "met een ander formaat KM3712.FORMAAT)"),
      TextOption(0, "out-dir", "MAP", outDir,
                 "een bestand per lijst: MAP/NAAM.hex, MAP/NAAM.bin of\n"
                 "MAP/NAAM.FORMAAT"),
      ChoiceOption("format", "FORMAAT", formats, format,
                   "hex: Intel HEX, byte voor byte wat F5, F1 in\n"
                   "KM3712.hex schrijft (standaard); bin: de 32768 bytes\n"
                   "van het beeld, offset 0 eerst, zoals een\n"
                   "USB-programmer een EPROM van 32 KB laadt; of een\n"
                   "formaat van de SRecord-bibliotheek (hieronder)",
                   ChoiceRefusal::Format),
      TextOption(0, "offset", "ADRES", offset,
                 "het adres van de eerste byte in een formaat van de\n"
                 "bibliotheek, hexadecimaal (standaard 8000, waar F5 het\n"
                 "beeld heen zendt); decode, sum en verify lezen het\n"
                 "terug op 0 of 8000"),
      ChoiceOption("end-record", nullptr,
                   {{"kort", EndRecordForm::Short,
                     "eindrecord \":00000001\", zoals F5 het schrijft\n(standaard)"},
                    {"standaard", EndRecordForm::Standard,
                     "eindrecord \":00000001FF\", voor programma's die\ndat eisen"}},
                   endRecord),
      TestDirOption(testDirGiven),
  };
  std::vector<std::string> operands;
  if (const auto done = ParseToolArgs(command, args, options, operands)) return *done;
  ImageForm form;
  const std::string_view formatName = format.value_or("hex");
  if (formatName == "bin") {
    form.kind = ImageForm::Binary;
  } else if (formatName != "hex") {
    form.kind = ImageForm::Library;
    form.library = formatName;
  }
  if (form.kind != ImageForm::Hex && endRecord)
    return UsageError(command, "'--end-record' geldt alleen voor --format=hex");
  form.end = endRecord.value_or(EndRecordForm::Short);
  if (offset && form.kind == ImageForm::Hex)
    return UsageError(command,
                      "'--offset' geldt niet voor --format=hex, dat op 8000h staat zoals F5 het "
                      "schrijft; --format=intel schrijft Intel HEX op elk adres");
  if (offset && form.kind == ImageForm::Binary)
    return UsageError(command,
                      "'--offset' geldt niet voor --format=bin: een binair beeld heeft "
                      "geen adressen");
  if (offset) {
    const std::optional<std::uint32_t> base = ParseOffset(*offset);
    if (!base)
      return UsageError(command, "ongeldige waarde '" + *offset +
                                     "' voor '--offset'; een hexadecimaal adres van 0 tot "
                                     "FFFF8000");
    form.base = *base;
  }
  const bool binary = form.kind == ImageForm::Binary;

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
  const std::string extension = form.kind == ImageForm::Hex      ? ".hex"
                                : form.kind == ImageForm::Binary ? ".bin"
                                                                 : "." + std::string(formatName);
  std::vector<std::string> targets;
  std::set<std::string> taken;
  for (const std::string& list : operands) {
    // The default output is looked up only when it is the output.
    targets.push_back(outDir   ? *outDir + "/" + ListBaseName(list) + extension
                      : output ? *output
                               : FindOnDisk("KM3712" + extension, folders));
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
    if (!BuildOne(command, operands[i], testDir, form, targets[i], folders, outputs, images))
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

extern const ToolCommand HexCommand{
    "hex",  "het EPROM-beeld van een lijst, in Intel HEX of een ander formaat",
    kUsage, Notes,
    26,     {1, SIZE_MAX, "geen lijst opgegeven"},
    RunHex};
