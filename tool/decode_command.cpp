// decode: an EPROM dump back to the channel list it was made from, and its
// test channels to a test-channel file.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/files/list_file_access.h"
#include "core/files/list_format.h"
#include "core/freq/band_table.h"
#include "core/image/eprom_decode.h"
#include "core/image/findings.h"
#include "tool/command.h"
#include "tool/image_input.h"
#include "tool/messages.h"
#include "tool/tool_args.h"
#include "tool/tool_outputs.h"

namespace {

constexpr const char* kUsage =
    "Gebruik: km3712-tool decode DUMP [-o LIJST.km3|-] [--format=FORMAAT]\n"
    "                            [--zend-band=405-440|440-470] [--test-list=BESTAND]\n"
    "\n"
    "Leest een EPROM-dump terug tot de kanaallijst waarmee het EPROM gemaakt is:\n"
    "elk kanaal per richting uit zijn synthesizerwoord, als de frequentie die een\n"
    "technicus intikt (145.5125). De lijst laadt met F3 als elke andere.\n"
    "DUMP - is standaardinvoer.\n"
    "\n";

std::string Notes() {
  // The formats as the dump reader's table names them.
  std::string own, library;
  // Formats not meant to be shown are left out. One with a description goes into own, one without
  // into library, unless it is only another name for a format, as sameAs tells. Each entry in own
  // ends in a comma and a space, so the sentence can run on after the last one.
  for (const DumpFormatName& format : DumpFormatNames()) {
    if (!format.shown) continue;
    if (!format.what.empty())
      own += std::string(format.name) + " (" + std::string(format.what) + "), ";
    else if (format.sameAs.empty())
      library += (library.empty() ? "" : ", ") + std::string(format.name);
  }
  return "Een dump heeft zijn gegevens op 8000h-FFFFh (zoals F5 ze schrijft) of op\n"
         "0000h-7FFFh (zoals een programmer een EPROM van 32 KB bewaart). Formaten:\n" +
         WrapWords(own + "en wat de SRecord-bibliotheek leest: " + library, 2) +
         "\n"
         "Alle kanalen van een richting krijgen een band, zoals het invoerscherm ze\n"
         "houdt. Een UHF-zendwoord met X van 425 tot 450 MHz past in 405-430 MHz en in\n"
         "445-470 MHz: dan beslist de band van de andere zendkanalen, anders die van de\n"
         "ontvangkanalen, anders --zend-band=BAND.\n"
         "\n"
         "Het verslag op standaardfout: het aantal kanalen per richting, de banden, elk\n"
         "gewist of onleesbaar kanaal en elke frequentie buiten de banden, en welk\n"
         "testkanaalbestand in de huidige map bij de testkanalen past. F5 kiest dat\n"
         "bestand naar het laagste kanaal: het beslist dus welke frequentie dat kanaal\n"
         "krijgt, als het woord er meer geeft.\n"
         "\n"
         "Afsluitstatus: 0 klaar; 1 klaar met opmerkingen (gewiste, onleesbare of\n"
         "ontbrekende kanalen, frequenties buiten de banden of buiten de gekozen\n"
         "zendband, woorden die F5 anders schrijft, een lijst waarmee F5 een ander\n"
         "testkanaalbestand kiest, een dump zonder eindrecord die het hele beeld\n"
         "geeft), of de zendband is niet te bepalen zonder --zend-band=BAND (dan is\n"
         "niets geschreven); 2 niet gedaan: niets geschreven.\n"
         "\n"
         "Voorbeeld: het EPROM van een portofoon terug tot een lijst:\n"
         "  km3712-tool decode portofoon.bin -o klant.km3 --test-list=testkanalen.km3\n"
         "  km3712-tool show klant.km3\n"
         "  km3712-tool verify klant.km3 portofoon.bin\n";
}

std::string ChannelName(const DecodeFinding& f) {
  return std::string(f.test ? "testkanaal " : "kanaal ") + std::to_string(f.channel) + " " +
         DirectionName(f.receive);
}

// What detail holds depends on the note: a reason for Undecodable, a frequency for the others that
// use it. TunedApart prints it as it stands, while the rest parse it and format it again. The
// field band is read for OutsideNamed alone.
std::string FindingText(const DecodeFinding& f) {
  switch (f.note) {
    case DecodeNote::Erased:
      return ChannelName(f) + ": gewist (8 x FFh); in de lijst leeg";
    case DecodeNote::Undecodable:
      return ChannelName(f) + ": onleesbaar, " + f.detail + "; in de lijst leeg";
    case DecodeNote::OutsideBands:
      return ChannelName(f) + " " + FreqText(ParseFreq(f.detail)) + " MHz: buiten elke band";
    case DecodeNote::OtherWord:
      return ChannelName(f) + " " + FreqText(ParseFreq(f.detail)) +
             " MHz: woord wijkt af van wat F5 schrijft; de lijst geeft F5's woord";
    case DecodeNote::TunedApart:
      return ChannelName(f) + ": in de lijst " + f.detail +
             " MHz, waar F5 dit woord van maakt; het woord stemt af op " + f.tuned + " MHz";
    case DecodeNote::OutsideNamed:
      return ChannelName(f) + " " + FreqText(ParseFreq(f.detail)) + " MHz: past niet in " +
             BandText(BandTable[f.band]) + " van --zend-band";
  }
  // Reached only by a note that has no case above; it would be reported as an empty text.
  return {};
}

std::string DirectionText(const DirectionDecode& d, const char* one, const char* many) {
  std::string text = CountText(d.used, one, many);
  // This test has to come first: without channels, outside and used are both 0, and the text below
  // would claim that the channels lie outside every band.
  if (d.used == 0) return text;
  if (d.band) return text + " in " + BandText(BandTable[*d.band]);
  if (d.outside == d.used) return text + " buiten elke band";
  // Here the channels share no settled band and are not all outside. An empty alike means they are
  // spread over bands; otherwise it lists the bands that would each fit.
  if (d.alike.empty()) return text + " in meer dan een band";
  // Each of the bands holds them all, the same frequencies in each.
  for (std::size_t i = 0; i < d.alike.size(); ++i)
    text += (i == 0 ? " in " : " of ") + BandText(BandTable[d.alike[i]]);
  return text;
}

// A test-channel file holds its pairs and nothing more: F5 packs test slots
// up to its end and leaves the rest erased.
std::string PairBytes(const std::vector<ChannelPair>& pairs) {
  // Without pairs the result is empty, and a file asked for with --test-list is then still passed
  // on for writing, with no bytes.
  std::string bytes;
  for (const ChannelPair& pair : pairs) {
    for (const Real6& f : pair) bytes.append(f.bytes.begin(), f.bytes.end());
  }
  return bytes;
}

std::string ListBytes(const ChannelTableRecord& table) {
  const auto image = ListFileImage(table);
  // Built from iterators, so zero bytes in the image are copied like any other and do not end the
  // string.
  return std::string(image.begin(), image.end());
}

// The test-channel files of the current directory, each read once.
using TestFilePairs = std::array<std::optional<std::vector<ChannelPair>>, TestFileCount>;

TestFilePairs ReadTestFilesHere(FolderIndex& folders) {
  TestFilePairs files;
  for (int i = 0; i < TestFileCount; ++i) {
    std::vector<ChannelPair> pairs;
    // Any result other than Ok leaves the entry empty, so a missing or unreadable file is no error
    // here: it just cannot match. Files are opened read-only, as decode only compares them.
    if (ReadChannelPairsAt(FindOnDisk(TestFileNames[i], folders), pairs, ChannelCount,
                           LongerFile::FirstPairs, ListAccess::ReadOnly) == ListFileRead::Ok)
      files[i] = std::move(pairs);
  }
  return files;
}

// Which of them gives the dump's test slots of one direction, as F5 packs
// them: an index into TestFileNames, -1 for none.
int MatchingTestFile(const TestFilePairs& files, const EpromBytes& dump, bool receive) {
  // The transmit slots start at 1000h and the receive slots at 1400h, eight bytes each: receive
  // slot 3 starts at 1418h.
  const int from = 0x1000 + (receive ? 0x400 : 0);
  // F5 packs a slot for every pair of the file and leaves the rest erased:
  // only a file of as many pairs as the slots in use can match.
  std::size_t used = 0;
  // used ends one past the last slot with a byte other than FFh. Erased slots before it count too:
  // with slots 0 and 2 filled and 1 erased it is 3.
  for (std::size_t t = 0; t < ChannelCount; ++t) {
    if (std::any_of(dump.begin() + from + 8 * t, dump.begin() + from + 8 * t + 8,
                    [](std::uint8_t b) { return b != 0xFF; }))
      used = t + 1;
  }
  for (int i = 0; i < TestFileCount; ++i) {
    // Compares the number of pairs before the costlier packing. The size is capped at
    // ChannelCount, the most slots that used can count.
    if (!files[i] || std::min<std::size_t>(files[i]->size(), ChannelCount) != used) continue;
    // A fresh erased image for each candidate, so slots packed from a longer file before it cannot
    // spoil the comparison.
    EpromBytes packed = ErasedEprom();
    PackTestChannels(packed, *files[i], receive);
    // Only the 400h bytes of this direction are compared. When two files would pack to the same
    // bytes, the first in TestFileNames is taken.
    if (std::equal(packed.begin() + from, packed.begin() + from + 0x400, dump.begin() + from))
      return i;
  }
  return -1;
}

// The test-channel files of the current directory that the dump's test
// slots were packed from, looked up only where it has test slots.
std::array<int, 2> MatchingTestFiles(const EpromBytes& dump, FolderIndex& folders) {
  // Indexed by direction: 0 is transmit, 1 is receive, as the bool in the loop below converts.
  std::array<int, 2> match = {-1, -1};
  // The range covers the slots of both directions. When it is wholly erased no file is read and
  // both entries stay -1.
  if (std::all_of(dump.begin() + 0x1000, dump.begin() + 0x1800,
                  [](std::uint8_t b) { return b == 0xFF; }))
    return match;
  const TestFilePairs files = ReadTestFilesHere(folders);
  for (const bool receive : {false, true}) match[receive] = MatchingTestFile(files, dump, receive);
  return match;
}

// False where the list would make F5 take another test-channel file than
// the dump's: a channel without a synthesizer setting (eight 00h, as an
// empty one) or a main divider that ran over can have come first.
bool ReportTestArea(const std::string& path, const DecodedImage& d,
                    const std::array<int, 2>& match) {
  if (d.testPairs.empty()) {
    Report(path, "geen testkanalen");
    return true;
  }
  Report(path, CountText(static_cast<long long>(d.testPairs.size()), "testkanaalpaar",
                         "testkanaalparen") +
                   ": " + DirectionText(d.testTransmit, "zenden", "zenden") + ", " +
                   DirectionText(d.testReceive, "ontvangen", "ontvangen"));
  // Stays true when no file matches: that is reported, but does not change the exit status. Only a
  // list that chooses another file than the matching one makes it false.
  bool same = true;
  for (const bool receive : {false, true}) {
    const int file = match[receive];
    std::string text = std::string("testkanalen ") + DirectionName(receive) + ": ";
    if ((receive ? d.testReceive : d.testTransmit).used == 0) {
      // No test slot of this direction holds a frequency: nothing to match.
      text += "geen";
    } else if (file < 0) {
      text += "geen testkanaalbestand in de huidige map past";
    } else {
      text += std::string("gelijk aan ") + TestFileNames[file];
      // Asks which file the decoded list itself would choose. file is not negative here, so -1,
      // for a list that chooses none, counts as a difference too.
      const int needed = NeededTestFile(d.list, receive);
      if (needed != file) {
        text += needed < 0 ? std::string(", maar de lijst heeft geen kanaal dat het kiest")
                           : std::string(", maar de lijst kiest ") + TestFileNames[needed];
        text += ": hex maakt er een ander EPROM van";
        same = false;
      }
    }
    Report(path, text);
  }
  return same;
}

// Without -o the channels go to standard output as text.
void PrintChannels(const ChannelTableRecord& table) {
  PrintLine("kanaal     zenden  ontvangen");
  for (int n = 0; n < ChannelCount; ++n) {
    // A channel is left out only when both directions are empty; with one in use the row is
    // printed with both columns.
    if (table.TxFreq[n].IsZero() && table.RxFreq[n].IsZero()) continue;
    char line[64];
    // The widths line up with the heading: 6, then twice 2 spaces and 9. snprintf cuts a longer
    // text off instead of running past the buffer.
    std::snprintf(line, sizeof line, "%6d  %9s  %9s", n, FreqText(table.TxFreq[n]).c_str(),
                  FreqText(table.RxFreq[n]).c_str());
    PrintLine(line);
  }
}

// Everything that can refuse the work comes before WriteOutputs: the arguments, the output names,
// the dump and the choice of band. The report follows the writing, so its remarks are about a list
// that has been delivered.
int RunDecode(const ToolCommand& command, const std::vector<std::string>& args) {
  std::optional<std::string> output, testList;
  std::optional<std::string_view> format;
  // Stays empty without --zend-band; the choices 405-440 and 440-470 store 2 and 3.
  std::optional<int> transmitBand;  // an index into BandTable
  const ToolOption options[] = {
      TextOption('o', "output", "LIJST.km3", output,
                 "schrijf de lijst naar LIJST.km3; - is\n"
                 "standaarduitvoer. Zonder -o: de kanalen als tekst op\n"
                 "standaarduitvoer, niets geschreven"),
      DumpFormatOption(format,
                       "het formaat van de dump; zonder deze optie herkend aan\n"
                       "de inhoud: Intel HEX (ook KM3712.hex van F5), Motorola\n"
                       "S-record, of een binair beeld van 32768 bytes"),
      ChoiceOption("zend-band", "BAND", {{"405-440", 2}, {"440-470", 3}}, transmitBand,
                   "405-440 of 440-470: de band voor zendwoorden die in\n"
                   "beide UHF-banden passen"),
      TextOption(0, "test-list", "BESTAND", testList,
                 "schrijf de testkanalen als testkanaalbestand"),
  };
  std::vector<std::string> operands;
  if (const auto done = ParseToolArgs(command, args, options, operands)) return *done;
  // Two times - is let through here because the next check refuses it with a text that fits
  // better.
  if (output && testList && *output == *testList && *output != "-")
    return UsageError(command, "'-o' en '--test-list' noemen hetzelfde bestand");
  // Standard output can carry one thing. Without -o it gets the channels as text and with -o - the
  // list, so the test channels may go there only when the list goes to a file.
  if (testList && *testList == "-" && (!output || *output == "-"))
    return UsageError(command, "'--test-list=-' vraagt '-o LIJST.km3'");

  if (output && *output == "-" && isatty(STDOUT_FILENO))
    return UsageError(command, "een lijst is binair: niet naar een terminal; gebruik -o LIJST.km3");

  // The operand count of the command is exactly one, so after parsing this element exists.
  const std::string& path = operands[0];
  FolderIndex folders;  // every folder of this run read once
  // A missing option counts as -, standard output. The dump is passed along so that an output
  // cannot be the very file being read, and the check has to come before any writing.
  if (!DistinctOutputs({output.value_or("-"), testList.value_or("-")}, {path}, folders))
    return ExitNotDone;
  EpromDump dump;
  // An empty format means that the user gave none and that the dump is recognised by its content.
  if (!ReadDumpFile(path, format.value_or(""), dump)) return ExitNotDone;
  const std::array<int, 2> testFiles = MatchingTestFiles(dump.image, folders);
  // The test-channel files have to be matched before decoding, since they help to decide the
  // frequency of the lowest channel where its word allows several. A direction without a match is
  // left unset.
  TestFilesSeen seen;
  if (testFiles[0] >= 0) seen.transmit = testFiles[0];
  if (testFiles[1] >= 0) seen.receive = testFiles[1];
  const DecodeOutcome outcome = DecodeEpromImage(dump.image, transmitBand, seen);
  // Nothing has been written on either way out of this block. For transmit words the status is 1,
  // because a second run with --zend-band can settle it; for receive words it is 2.
  if (!outcome.decoded) {
    std::string bands;
    for (std::size_t i = 0; i < outcome.unsettledBands.size(); ++i)
      bands += (i == 0 ? "" : " en in ") + BandText(BandTable[outcome.unsettledBands[i]]);
    // --zend-band settles transmit words only: for receive no option can.
    if (outcome.unsettledReceive) {
      Report(path, "de " + outcome.unsettled + " passen in " + bands +
                       ", in elk als een andere frequentie, en niets bepaalt welke band; "
                       "niets geschreven");
      return ExitNotDone;
    }
    Report(path, "de " + outcome.unsettled + " passen in " + bands +
                     "; kies met --zend-band=405-440 of --zend-band=440-470");
    return ExitFindings;
  }
  // A reference into outcome, which therefore has to live until the end of the function.
  const DecodedImage& d = *outcome.decoded;

  // Both files are gathered first and handed over in one call, so a single result tells whether
  // the run goes on.
  std::vector<ToolOutput> outputs;
  if (output) outputs.push_back({*output, ListBytes(d.list)});
  if (testList) outputs.push_back({*testList, PairBytes(d.testPairs)});
  if (!WriteOutputs(outputs, folders)) return ExitNotDone;
  // Comes after the writing, so when the --test-list file fails no channel text has gone to
  // standard output.
  if (!output) PrintChannels(d.list);

  // Test-channel files pass no band check: their frequencies outside the
  // bands are reported, but they are no fault.
  bool noted = std::any_of(d.findings.begin(), d.findings.end(), [](const DecodeFinding& f) {
    // A test channel outside the bands is the one finding that does not count. The same note on an
    // ordinary channel, or any other note on a test channel, makes the status 1.
    return !f.test || f.note != DecodeNote::OutsideBands;
  });
  noted = noted || !dump.warning.empty();
  // Any base other than 0 is shown as the upper half, 8000h-FFFFh.
  Report(path, std::string(dump.format) + " op " + (dump.base ? "8000h-FFFFh" : "0000h-7FFFh") +
                   "; " + DirectionText(d.transmit, "zendkanaal", "zendkanalen") + ", " +
                   DirectionText(d.receive, "ontvangkanaal", "ontvangkanalen"));
  if (dump.absent > 0) {
    Report(path, AbsentBytesText(dump.absent));
    noted = true;
  }
  for (const DecodeFinding& finding : d.findings) Report(path, FindingText(finding));
  // Called on a line of its own, not behind noted ||, because it also prints: a run that already
  // has remarks would otherwise lose the lines about the test channels.
  if (!ReportTestArea(path, d, testFiles)) noted = true;
  return noted ? ExitFindings : ExitClean;
}

}  // namespace

// extern gives the const a name that the command table can link to. The operand limits 1 and 1
// demand exactly one dump, which RunDecode relies on, and each limit has its own message.
extern const ToolCommand DecodeCommand{
    "decode", "een EPROM-dump terug tot een kanaallijst",         kUsage,   Notes,
    26,       {1, 1, "geen dump opgegeven", "een dump tegelijk"}, RunDecode};
