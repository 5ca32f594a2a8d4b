// The command line and the date text of the start-up.
#include "app/options.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/program.h"
#include "platform/program_end.h"

namespace {

// One command line and the two switch values it must give; `name` becomes the suffix of the test's
// name, so it has to be unique and hold only letters, digits or underscores.
struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  bool allowReservedNames;
  bool bandCheckOff;
};

class SwitchTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(SwitchTest, EachSwitchIsAWholeParameter) {
  // Both flags are checked for every row, so a switch that also sets the other one fails.
  CommandLine line = ParseCommandLine(GetParam().args);
  EXPECT_EQ(line.allowReservedNames, GetParam().allowReservedNames);
  EXPECT_EQ(line.bandCheckOff, GetParam().bandCheckOff);
}

// Either letter case counts, but only as a parameter of its own: "/o/S" sets neither flag, while
// "/S", "/x", "/o" sets both, the unknown word in between being passed over.
const OptionCase kSwitchCases[] = {
    {"None", {}, false, false},
    {"Both", {"/o", "/S"}, true, true},
    {"CapitalO", {"/O"}, true, false},
    {"SmallS", {"/s"}, false, true},
    {"TwoInOneParameter", {"/o/S"}, false, false},
    {"TwoLettersAfterOneSlash", {"/oS"}, false, false},
    {"RepeatedO", {"/O", "/O", "/o"}, true, false},
    {"NearMisses", {"/Ox", "/SS", "O", "-s", "/"}, false, false},
    {"AmongOtherWords", {"anything", "/s", "else"}, false, true},
    {"UnknownBetween", {"/S", "/x", "/o"}, true, true},
};

INSTANTIATE_TEST_SUITE_P(Options, SwitchTest, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(HostOptions, LongOptionsAreKeptAndOthersIgnored) {
  // The bare "--serial" and the empty "--printer=" come after the good values on purpose: they
  // must not clear or replace them.
  CommandLine line = ParseCommandLine(
      {"--serial=/dev/ttyUSB0", "--printer=lp", "--serial", "--printer=", "--verbose"});
  EXPECT_EQ(line.serialDevice, "/dev/ttyUSB0");
  EXPECT_EQ(line.printer, "lp");
  EXPECT_FALSE(line.help);
  EXPECT_FALSE(line.version);
  EXPECT_TRUE(ParseCommandLine({"--help"}).help);
  EXPECT_TRUE(ParseCommandLine({"--version"}).version);
  EXPECT_FALSE(ParseCommandLine({"--helpme"}).help);
}

// The one line of --help built from the test-channel files' names.
TEST(HostOptions, UsageNamesTheFilesThatSlashOFrees) {
  EXPECT_NE(UsageText().find("  /O                    testkanaalbestanden UHFTEST, VHF1TEST en "
                             "VHF2TEST\n                        mogen worden overschreven\n"),
            std::string::npos);
}

// The largest size of this machine, and one more, whatever its word size.
TEST(HostOptions, ScreenMemoryTakesAWholeNumberOfBytes) {
  const std::size_t largest = std::numeric_limits<std::size_t>::max();
  std::string beyond = std::to_string(largest);
  // Done on the text because adding one to the number itself would wrap to 0. A trailing 9 turns
  // to 0 and carries left (199 gives 200); 4294967295 just becomes 4294967296. The largest size is
  // a power of two less one, never all nines, so no extra leading digit is needed.
  for (std::size_t i = beyond.size(); i-- > 0;) {  // one more, in decimal
    if (beyond[i] != '9') {
      ++beyond[i];
      break;
    }
    beyond[i] = '0';
  }
  // An empty optional means the option was not taken, which differs from the valid size 0. The
  // rows with a minus sign and a leading space rule out the leniency of strtoul, which accepts
  // both.
  const struct {
    std::string arg;
    std::optional<std::size_t> bytes;
  } cases[] = {
      {"--screen-memory=4099", 4099},
      {"--screen-memory=0", 0},
      {"--screen-memory=" + std::to_string(largest), largest},
      {"--screen-memory=" + beyond, std::nullopt},  // beyond the range
      {"--screen-memory=", std::nullopt},
      {"--screen-memory=4k", std::nullopt},
      {"--screen-memory=-1", std::nullopt},
      {"--screen-memory= 4100", std::nullopt},
      {"--screen-memory", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCommandLine({c.arg}).screenMemory, c.bytes) << c.arg;
  // The last one given wins, not the larger.
  EXPECT_EQ(ParseCommandLine({"--screen-memory=9000", "--screen-memory=4100"}).screenMemory, 4100u);
}

TEST(HostOptions, PrintFormatTakesItsThreeWords) {
  // Unlike the slash switches, these words are case-sensitive: "PDF" is not taken.
  struct {
    const char* arg;
    std::optional<std::string> format;
  } cases[] = {
      {"--print-format=auto", "auto"},   {"--print-format=raw", "raw"},
      {"--print-format=pdf", "pdf"},     {"--print-format=PDF", std::nullopt},
      {"--print-format=", std::nullopt}, {"--print-format", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCommandLine({c.arg}).printFormat, c.format) << c.arg;
}

}  // namespace

namespace {

TEST(RunErrorExit, NumberInThreeDigitsAndThePlace) {
  // Short numbers are padded with zeros, so 2 prints as 002.
  EXPECT_EQ(platform::RunErrorText(2, "HexDigit"), "Runtime error 002 at HexDigit.\n");
  EXPECT_EQ(platform::RunErrorText(205, "Real6 addition"),
            "Runtime error 205 at Real6 addition.\n");
  try {
    platform::RunError(106, "Stapgrootte");
    // Reached only if RunError comes back; it must leave by throwing ProgramEnd, which carries the
    // plain number as well as the finished text.
    FAIL() << "RunError returned";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code, 106);
    EXPECT_EQ(end.trailer, "Runtime error 106 at Stapgrootte.\n");
  }
}

}  // namespace
