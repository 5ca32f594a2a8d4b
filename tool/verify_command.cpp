// verify: whether a dump holds what F5 makes of a list, and where not.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/freq/band_table.h"
#include "core/image/eprom_decode.h"
#include "core/image/eprom_image.h"
#include "core/image/findings.h"
#include "tool/command.h"
#include "tool/image_input.h"
#include "tool/messages.h"
#include "tool/test_files.h"
#include "tool/tool_args.h"
#include "tool/tool_inputs.h"

namespace {

constexpr const char* kUsage =
    "Gebruik: km3712-tool verify LIJST.km3 DUMP [--test-dir=MAP] [--format=FORMAAT]\n"
    "\n"
    "Maakt het EPROM-beeld van de lijst zoals F5 het maakt, met de testkanaal-\n"
    "bestanden uit MAP, en vergelijkt het met de dump. Op standaarduitvoer:\n"
    "\"gelijk\", of per kanaal en richting dat verschilt de frequentie van de lijst\n"
    "en die van de dump, dan de testkanalen die verschillen, en het aantal andere\n"
    "bytes dat verschilt met het eerste adres (zoals de dump het heeft, met de\n"
    "offset in het beeld erbij). Waar beide frequenties gelijk lijken, ook beide\n"
    "woorden in hexadecimaal. DUMP - is standaardinvoer.\n"
    "\n";

// The statuses named here are those RunVerify returns (ExitClean, ExitFindings, ExitNotDone); a
// change to its returns must be followed in this text.
std::string Notes() {
  return "Afsluitstatus: 0 gelijk; 1 verschillend, of een testkanaalbestand ontbreekt, of\n"
         "de dump heeft geen eindrecord (zijn records geven het hele beeld);\n"
         "2 een lijst of dump ontbreekt of is onleesbaar.\n"
         "\n"
         "Voorbeeld:\n"
         "  km3712-tool verify klant.km3 portofoon.bin --test-dir=testkanalen\n";
}

// A missing value and a stored zero get different texts. The wording must stay in step with
// DumpSide, because RunVerify compares the two strings to decide whether to print the words as
// well.
std::string ListSide(const std::optional<Real6>& f) {
  if (!f) return "leeg";
  if (f->IsZero()) return "geen frequentie";
  return FreqText(*f) + " MHz";
}

// The dump's slot as a frequency, in the list's band where it fits two.
std::string DumpSide(const EpromBytes& dump, int offset, bool receive,
                     const std::optional<Band>& band) {
  const SlotDecode slot = DecodeSlot(&dump[offset], receive);
  switch (slot.kind) {
    case SlotKind::Empty:
      return "geen frequentie";
    case SlotKind::Erased:
      return "gewist";
    case SlotKind::Undecodable:
      return "onleesbaar (" + slot.reason + ")";
    case SlotKind::Decoded:
      break;
  }
  std::vector<int> preferred;
  // Holds one band at most; without a band, or with one that has no index, the choice is left to
  // ChooseFrequency with no preference.
  if (const std::optional<int> b = band ? BandIndex(*band) : std::nullopt) preferred.push_back(*b);
  if (const SlotFrequency* f = ChooseFrequency(slot, preferred)) return FreqText(f->value) + " MHz";
  std::string text;
  // No single frequency could be chosen, so the candidates are all named, except those with a
  // negative band: A and B give "A of B MHz".
  for (const SlotFrequency& f : slot.found) {
    if (f.band < 0) continue;
    text += (text.empty() ? "" : " of ") + FreqText(f.value);
  }
  return text + " MHz";
}

int RunVerify(const ToolCommand& command, const std::vector<std::string>& args) {
  std::optional<std::string> testDirGiven;
  std::optional<std::string_view> formatChosen;
  const ToolOption options[] = {
      TestDirOption(testDirGiven),
      DumpFormatOption(formatChosen,
                       "het formaat van de dump, zoals bij decode; zonder deze\n"
                       "optie herkend aan de inhoud"),
  };
  std::vector<std::string> operands;
  // A value here is the exit status and ends the run; without one, operands holds the list and the
  // dump, in that order.
  if (const auto done = ParseToolArgs(command, args, options, operands)) return *done;
  // Refuses "-" for both list and dump before either is read.
  if (!StandardInputOnce(command, operands)) return ExitNotDone;
  const std::string_view format = formatChosen.value_or("");
  const std::string testDir = testDirGiven.value_or(".");
  // Only a folder named by the user is checked; the default "." goes unchecked to ReadTestFiles.
  if (testDirGiven && !CheckDirectory(testDir)) return ExitNotDone;

  const std::string& list = operands[0];
  FolderIndex folders;  // every folder of this run read once
  ChannelTableRecord table;
  if (!ReadListArgument(list, table, folders)) return ExitNotDone;
  EpromDump dump;
  if (!ReadDumpFile(operands[1], format, dump)) return ExitNotDone;
  // The test files are looked up with the table of the list, and the image is built from both, so
  // the list must have been read first.
  const TestFileSet tests = ReadTestFiles(testDir, table, folders);
  const EpromBuild build = MakeEpromImage(table, tests.files);
  const auto warning = TestFileWarning(build, tests, list);
  if (warning) Report(warning->first, warning->second);

  // The same image, as a radio that holds its list gives: nothing to name.
  if (build.image == dump.image) {
    PrintLine("gelijk");
    // Equal bytes still end in ExitFindings when the test files or the reading of the dump gave a
    // warning.
    return warning || !dump.warning.empty() ? ExitFindings : ExitClean;
  }
  // From here on the images differ: each slot or other byte that does is
  // named.
  std::vector<bool> counted(EpromSize, false);
  // Ordinary channels are reported first, then test channels; within a channel, transmit comes
  // before receive.
  for (const bool test : {false, true}) {
    for (int n = 0; n < ChannelCount; ++n) {
      for (const bool receive : {false, true}) {
        const int offset = SlotOffset(n, receive, test);
        // Marked before the comparison, so a slot's bytes never count among the other bytes below,
        // even where SameSlot accepts slots whose bytes differ.
        std::fill_n(counted.begin() + offset, SlotBytes, true);
        if (SameSlot(build.image, dump.image, offset)) continue;
        std::optional<Real6> ours;
        if (!test) {
          ours = table.Direction(receive)[n];
        } else {
          // A test slot has a list side only when this direction's slots are Packed and the file
          // has a pair for channel n. With 5 pairs, n = 5 and up stay without a value and print as
          // "leeg". The pair holds transmit at 0 and receive at 1.
          const TestUse& use = receive ? build.receive : build.transmit;
          if (use.slots == TestSlots::Packed &&
              n < static_cast<int>(tests.files[use.file].pairs.size()))
            ours = tests.files[use.file].pairs[n][receive ? 1 : 0];
        }
        const std::string listSide = ListSide(ours);
        // The band comes from the list's table for this direction, for test channels too, so a
        // word that fits two bands is shown in the one the list uses.
        const std::string dumpSide =
            DumpSide(dump.image, offset, receive, DirectionBand(table, receive));
        // Two words that tune frequencies that print alike: the words show
        // the difference.
        const std::string words = listSide != dumpSide
                                      ? ""
                                      : "; woord lijst " + SlotHex(&build.image[offset]) +
                                            ", dump " + SlotHex(&dump.image[offset]);
        PrintLine(std::string(test ? "testkanaal " : "kanaal ") + std::to_string(n) + " " +
                  DirectionName(receive) + ": lijst " + listSide + ", dump " + dumpSide + words);
      }
    }
  }
  int others = 0, first = -1;
  for (int o = 0; o < EpromSize; ++o) {
    // Skips bytes that belong to a slot, which the loops above have dealt with.
    if (counted[o] || build.image[o] == dump.image[o]) continue;
    // The old count is tested, so first is set once, at the lowest differing offset: differences
    // at 0700h and 0705h give others 2 and first 0700h.
    if (others++ == 0) first = o;
  }
  if (others > 0) {
    // The address as the dump holds it, and the image's offset where the
    // two differ.
    char text[128];
    // With base 0 address and offset are the same number, so one is enough.
    if (dump.base == 0) {
      std::snprintf(text, sizeof text, "%d andere bytes verschillen, de eerste op %04Xh", others,
                    first);
    } else {
      // With base 0800h and first 0010h this prints 0810h (offset 0010h).
      std::snprintf(text, sizeof text,
                    "%d andere bytes verschillen, de eerste op %04Xh (offset %04Xh)", others,
                    static_cast<unsigned>(dump.base + first), first);
    }
    PrintLine(text);
  }
  return ExitFindings;
}

}  // namespace

// A const at namespace scope is local to its source file by default; extern makes it visible to
// others. RunVerify indexes operands 0 and 1 unchecked and relies on the operand count of two set
// here.
extern const ToolCommand VerifyCommand{
    "verify", "vergelijkt een EPROM-dump met een lijst",
    kUsage,   Notes,
    26,       {2, 2, "verwacht een lijst en een dump", "een lijst en een dump tegelijk"},
    RunVerify};
