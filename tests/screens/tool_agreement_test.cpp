// km3712-tool and F5 build the same image: for random in-band lists, the
// file that F5, F1 writes equals what `km3712-tool hex` writes for the same
// list file, and `--format=bin` gives the image those records hold. Each
// seed also takes away some of the test-channel files, so that the choice of
// file and a missing one are compared too.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "channels/channel_table.h"
#include "core/files/list_format.h"
#include "core/freq/band_table.h"
#include "screen_fixture.h"
#include "tool_command.h"  // made by the build

extern char** environ;

namespace {

constexpr int kLists = 40;

std::vector<std::uint8_t> FixtureBytes(const std::string& name) {
  std::ifstream in(std::string(KM_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The exit status of the tool run in the working directory, -1 if it did
// not end normally.
int RunTool(const std::vector<std::string>& args) {
  std::vector<std::string> all = {KM_TOOL_COMMAND};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A frequency strictly inside the band, on the 5 kHz or the 6.25 kHz
// raster, as typed on the entry screen.
Real6 RandomFrequency(std::mt19937& random, const Band& band) {
  const bool fine = random() % 2 == 0;
  const double step = fine ? 0.00625 : 0.005;
  const int steps = static_cast<int>((band.high - band.low) / step);
  const int k = 1 + static_cast<int>(random() % static_cast<unsigned>(steps - 1));
  char text[32];
  std::snprintf(text, sizeof text, "%.5f", band.low + k * step);
  return ParseFreq(text);
}

ChannelTableRecord RandomList(std::mt19937& random) {
  const Band& txBand = BandTable[random() % BandTable.size()];
  const Band& rxBand = BandTable[random() % BandTable.size()];
  const unsigned fill = 1 + random() % 100;  // percent of the channels used
  ChannelTableRecord table;
  for (int n = 0; n < ChannelCount; ++n) {
    if (random() % 100 < fill) table.TxFreq[n] = RandomFrequency(random, txBand);
    if (random() % 100 < fill) table.RxFreq[n] = RandomFrequency(random, rxBand);
  }
  return table;
}

class ToolAgreesWithF5 : public ScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(ToolAgreesWithF5, SameBytes) {
  std::mt19937 random(static_cast<std::uint32_t>(GetParam()));
  const ChannelTableRecord table = RandomList(random);
  for (const char* name : {"VHF1TEST.KM3", "VHF2TEST.KM3", "UHFTEST.KM3"})
    if (random() % 4 != 0) WriteFile(name, FixtureBytes(name));
  const auto list = ListFileImage(table);
  WriteFile("list.km3", std::vector<std::uint8_t>(list.begin(), list.end()));

  host.beforeNextKey = [table] { ChannelTable = table; };
  host.Extended(scan::F5);
  host.Extended(scan::F1);
  ASSERT_TRUE(Run().keysExhausted) << Dump();
  const std::vector<std::uint8_t> screens = ReadFile("KM3712.hex");
  ASSERT_EQ(screens.size(), 92171u);

  const int status = RunTool({"hex", "list.km3", "-o", "tool.hex"});
  EXPECT_TRUE(status == 0 || status == 1) << status;
  EXPECT_TRUE(ReadFile("tool.hex") == screens) << "seed " << GetParam();

  ASSERT_EQ(RunTool({"hex", "list.km3", "--format=bin", "-o", "tool.bin"}), status);
  const std::vector<std::uint8_t> binary = ReadFile("tool.bin");
  ASSERT_EQ(binary.size(), 32768u);
  const std::string text(screens.begin(), screens.end());
  for (int k = 0; k < 2048; ++k) {
    const std::string record = text.substr(45 * static_cast<std::size_t>(k) + 9, 32);
    for (int i = 0; i < 16; ++i) {
      const auto byte = static_cast<std::uint8_t>(std::stoi(record.substr(2 * i, 2), nullptr, 16));
      ASSERT_EQ(binary[16 * k + i], byte) << "offset " << 16 * k + i << ", seed " << GetParam();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ToolAgreesWithF5, ::testing::Range(1, kLists + 1),
                         [](const auto& test) { return "Seed" + std::to_string(test.param); });

}  // namespace
