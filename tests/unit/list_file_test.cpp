#include "listfile/list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "channels/channel_table.h"
#include "scratch_directory.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Real6 Raw(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4,
          std::uint8_t b5) {
  Real6 r;
  r.bytes = {b0, b1, b2, b3, b4, b5};
  return r;
}

// A table with a value in every kind of place: both directions, only one,
// the last channel, and bit patterns no frequency would have.
void FillSampleTable() {
  ClearChannelTable();
  TxFreq[0] = ParseFreq("145.5");
  RxFreq[0] = ParseFreq("145.5");
  TxFreq[1] = ParseFreq("440.0125");  // no receive frequency
  RxFreq[2] = ParseFreq("70.25");     // no transmit frequency
  TxFreq[127] = Raw(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F);
  RxFreq[127] = Raw(0x81, 0x01, 0x02, 0x03, 0x04, 0x85);  // negative
  RxFreq[64] = Raw(0x00, 0x12, 0x34, 0x56, 0x78, 0x9A);   // a zero with junk bytes
}

Bytes Sentinel(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0xA5 ^ i);
  return bytes;
}

std::set<SaveStep> failingSteps;
bool FailSelected(SaveStep step) { return failingSteps.count(step) == 0; }
bool KillAtLink(SaveStep step) {
  if (step == SaveStep::Link) std::raise(SIGKILL);
  return true;
}
bool KillAtRename(SaveStep step) {
  if (step == SaveStep::Rename) std::raise(SIGKILL);
  return true;
}

class ListFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearChannelTable();
    ScreenSaveSteps = nullptr;
    failingSteps.clear();
  }
  void TearDown() override { ScreenSaveSteps = nullptr; }

  void Put(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  Bytes Get(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::set<std::string> Entries() const { return scratch_.Entries(); }
  void MakeReadOnly(const fs::path& path) const {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  mode_t Mode(const std::string& name) const {
    struct stat st;
    stat((dir_ / name).c_str(), &st);
    return st.st_mode & 07777;
  }

  ScratchDirectory scratch_{"km3712-list"};
  const fs::path& dir_ = scratch_.path();
};

Bytes ImageBytes() {
  auto image = ListFileImage(ChannelTable);
  return {image.begin(), image.end()};
}

bool SameTable(const ChannelTableRecord& a, const ChannelTableRecord& b) {
  for (int n = 0; n < ChannelCount; ++n)
    if (a.TxFreq[n].bytes != b.TxFreq[n].bytes || a.RxFreq[n].bytes != b.RxFreq[n].bytes)
      return false;
  return true;
}

}  // namespace

TEST_F(ListFileTest, ImageOfAClearedTableIs1536Zeros) {
  EXPECT_EQ(ImageBytes(), Bytes(ListFileBytes, 0));
}

// Channel k's transmit record at 12k, its receive record at 12k + 6; an empty
// direction keeps its zero record, so later channels do not shift.
TEST_F(ListFileTest, ImagePutsEachRecordAtItsOffset) {
  FillSampleTable();
  const Bytes image = ImageBytes();
  for (int k = 0; k < ChannelCount; ++k) {
    EXPECT_EQ(Bytes(image.begin() + 12 * k, image.begin() + 12 * k + 6),
              Bytes(TxFreq[k].bytes.begin(), TxFreq[k].bytes.end()))
        << k;
    EXPECT_EQ(Bytes(image.begin() + 12 * k + 6, image.begin() + 12 * k + 12),
              Bytes(RxFreq[k].bytes.begin(), RxFreq[k].bytes.end()))
        << k;
  }
  EXPECT_EQ(Bytes(image.begin() + 12, image.begin() + 18),
            Bytes(TxFreq[1].bytes.begin(), TxFreq[1].bytes.end()));
  EXPECT_EQ(Bytes(image.begin() + 18, image.begin() + 24), Bytes(6, 0));
  EXPECT_EQ(Bytes(image.begin() + 24, image.begin() + 30), Bytes(6, 0));
}

TEST_F(ListFileTest, SaveWritesTheImageAndLoadGivesBackEveryBit) {
  ASSERT_TRUE(WriteListFile("ROUND.km3"));
  EXPECT_EQ(Get("ROUND.km3"), Bytes(ListFileBytes, 0));

  FillSampleTable();
  const ChannelTableRecord saved = ChannelTable;
  ASSERT_TRUE(WriteListFile("ROUND.km3"));
  EXPECT_EQ(Get("ROUND.km3"), ImageBytes());
  ClearChannelTable();
  ASSERT_TRUE(ReadListFile("ROUND.km3"));
  EXPECT_TRUE(SameTable(ChannelTable, saved));
}

// A short file loads the channels it holds and clears the rest; a damaged or
// over-long one is refused before anything changes.
TEST_F(ListFileTest, LoadChecksTheLengthFirst) {
  const struct {
    std::size_t size;
    bool loads;
  } cases[] = {
      {0, true},  {12, true},  {60, true},    {1524, true},  {1536, true},
      {6, false}, {18, false}, {1530, false}, {1537, false}, {1548, false},
  };
  for (const auto& c : cases) {
    const Bytes file = Sentinel(c.size);
    Put("SIZE.km3", file);
    FillSampleTable();
    const ChannelTableRecord before = ChannelTable;
    EXPECT_EQ(ReadListFile("SIZE.km3"), c.loads) << c.size;
    if (!c.loads) {
      EXPECT_TRUE(SameTable(ChannelTable, before)) << c.size;
      continue;
    }
    const std::size_t pairs = c.size / 12;
    for (std::size_t k = 0; k < ChannelCount; ++k) {
      Bytes tx(TxFreq[k].bytes.begin(), TxFreq[k].bytes.end());
      Bytes rx(RxFreq[k].bytes.begin(), RxFreq[k].bytes.end());
      if (k < pairs) {
        EXPECT_EQ(tx, Bytes(file.begin() + 12 * k, file.begin() + 12 * k + 6))
            << c.size << " " << k;
        EXPECT_EQ(rx, Bytes(file.begin() + 12 * k + 6, file.begin() + 12 * k + 12))
            << c.size << " " << k;
      } else {
        EXPECT_EQ(tx, Bytes(6, 0)) << c.size << " " << k;
        EXPECT_EQ(rx, Bytes(6, 0)) << c.size << " " << k;
      }
    }
  }
}

TEST_F(ListFileTest, ChannelPairsOfTestFiles) {
  Put("VHF1TEST.KM3", Sentinel(24));
  std::vector<std::array<Real6, 2>> pairs;
  ASSERT_EQ(ReadChannelPairs("VHF1TEST.KM3", pairs, ChannelCount), ListFileRead::Ok);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1][1].bytes, Real6::FromBytes(&Sentinel(24)[18]).bytes);

  Put("VHF2TEST.KM3", Sentinel(30));
  EXPECT_EQ(ReadChannelPairs("VHF2TEST.KM3", pairs, ChannelCount), ListFileRead::Invalid);
  EXPECT_TRUE(pairs.empty());
  EXPECT_EQ(ReadChannelPairs("VHF1TEST.KM3", pairs, 1), ListFileRead::Invalid);
  EXPECT_EQ(ReadChannelPairs("UHFTEST.KM3", pairs, ChannelCount), ListFileRead::Missing);

  // A longer test-channel file gives its first pairs; a damaged one nothing.
  ASSERT_EQ(ReadChannelPairs("VHF1TEST.KM3", pairs, 1, LongerFile::FirstPairs), ListFileRead::Ok);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0][1].bytes, Real6::FromBytes(&Sentinel(24)[6]).bytes);
  EXPECT_EQ(ReadChannelPairs("VHF2TEST.KM3", pairs, 1, LongerFile::FirstPairs),
            ListFileRead::Invalid);
  EXPECT_TRUE(pairs.empty());
}

// What counts as an existing list file: only a regular file that opens for
// reading and writing, whatever the case of its name.
TEST_F(ListFileTest, ExistenceAndCaseInsensitiveNames) {
  Put("TEST.km3", Sentinel(12));
  Put("lower.KM3", Sentinel(12));
  Put("Both.km3", Sentinel(12));
  Put("BOTH.KM3", Sentinel(12));
  Put("LOCKED.km3", Sentinel(12));
  MakeReadOnly(dir_ / "LOCKED.km3");
  fs::create_directory(dir_ / "FOLDER.km3");
  fs::create_directory(dir_ / "sub");
  Put("sub/Inner.Km3", Sentinel(12));

  const struct {
    const char* typed;
    const char* found;
    bool exists;
  } cases[] = {
      {"TEST.km3", "TEST.km3", true},
      {"test.km3", "TEST.km3", true},
      {"Test.KM3", "TEST.km3", true},
      {"LOWER.km3", "lower.KM3", true},
      {"Both.km3", "Both.km3", true},  // the exact spelling wins
      {"both.km3", "BOTH.KM3", true},  // then the first in name order
      {"NEW.km3", "NEW.km3", false},
      {"locked.km3", "LOCKED.km3", false},
      {"folder.km3", "FOLDER.km3", false},
      {"sub/INNER.km3", "sub/Inner.Km3", true},
      {"nowhere/TEST.km3", "nowhere/TEST.km3", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindListFile(c.typed), c.found) << c.typed;
    EXPECT_EQ(ListFileExists(c.typed), c.exists) << c.typed;
  }
  ClearChannelTable();
  EXPECT_TRUE(ReadListFile("sub/inner.km3"));
  EXPECT_FALSE(ReadListFile("locked.km3"));
}

// Every folder of a typed path is found whatever its case, as the file is:
// the exact case first, then the first in name order. From a folder that is
// not there on, the path stays as built.
TEST_F(ListFileTest, FoldersAreFoundWhateverTheirCase) {
  for (const char* folder : {"sub", "UPPER", "Mixed", "Mixed/Deep", "twin", "TWIN"})
    fs::create_directory(dir_ / folder);
  Put("sub/Inner.Km3", Sentinel(12));
  Put("UPPER/A.km3", Sentinel(12));
  Put("Mixed/Deep/b.KM3", Sentinel(12));
  Put("twin/T.km3", Sentinel(12));
  Put("TWIN/T.km3", Sentinel(24));
  Put("FILE", Sentinel(12));  // a file is no folder

  std::string absolute = dir_.string();
  std::string shouted = absolute;  // as the save screen makes it
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string typed;
    std::string found;
    bool exists;
  } cases[] = {
      {"sub/INNER.km3", "sub/Inner.Km3", true},
      {"SUB/INNER.km3", "sub/Inner.Km3", true},
      {"upper/a.km3", "UPPER/A.km3", true},
      {"MIXED/DEEP/B.km3", "Mixed/Deep/b.KM3", true},
      {"mixed/deep/NEW.km3", "Mixed/Deep/NEW.km3", false},
      {"twin/T.km3", "twin/T.km3", true},  // the exact case first
      {"TWIN/T.km3", "TWIN/T.km3", true},
      {"Twin/T.km3", "TWIN/T.km3", true},  // then the first in name order
      {"./SUB/../sub/inner.km3", "./sub/../sub/Inner.Km3", true},
      {absolute + "/SUB/INNER.km3", absolute + "/sub/Inner.Km3", true},
      {shouted + "/MIXED/DEEP/B.km3", absolute + "/Mixed/Deep/b.KM3", true},
      {"nowhere/TEST.km3", "nowhere/TEST.km3", false},
      {"SUB/NOWHERE/UPPER/A.km3", "sub/NOWHERE/UPPER/A.km3", false},
      {"file/A.km3", "file/A.km3", false},
      {shouted + "/NOWHERE/A.km3", absolute + "/NOWHERE/A.km3", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindListFile(c.typed), c.found) << c.typed;
    EXPECT_EQ(ListFileExists(c.typed), c.exists) << c.typed;
  }

  // A new file goes into the folder found, under the name as built; a
  // missing folder refuses the save.
  FillSampleTable();
  EXPECT_TRUE(WriteListFile("SUB/NEW.km3"));
  EXPECT_EQ(Get("sub/NEW.km3"), ImageBytes());
  EXPECT_TRUE(WriteListFile(shouted + "/MIXED/DEEP/NEW.km3"));
  EXPECT_EQ(Get("Mixed/Deep/NEW.km3"), ImageBytes());
  EXPECT_FALSE(WriteListFile("NOWHERE/NEW.km3"));
  EXPECT_FALSE(fs::exists(dir_ / "NOWHERE"));
  EXPECT_TRUE(ReadListFile("Twin/t.km3"));
  EXPECT_NE(TxFreq[1].bytes[0], 0) << "the two channels of TWIN/T.km3";
  EXPECT_TRUE(ReadListFile("twin/t.km3"));
  EXPECT_EQ(TxFreq[1].bytes[0], 0) << "the one channel of twin/T.km3";
}

TEST_F(ListFileTest, ReplacedFileKeepsItsNameAndPermissions) {
  Put("test.KM3", Sentinel(ListFileBytes));
  fs::permissions(dir_ / "test.KM3", fs::perms(0640));
  FillSampleTable();
  ASSERT_TRUE(WriteListFile("TEST.km3"));
  EXPECT_EQ(Entries(), std::set<std::string>{"test.KM3"});
  EXPECT_EQ(Get("test.KM3"), ImageBytes());
  EXPECT_EQ(Mode("test.KM3"), 0640u);
}

TEST_F(ListFileTest, NewFileGetsTheNameAsBuiltAndTheUsualMode) {
  const mode_t mask = umask(022);
  const bool written = WriteListFile("NEW.km3");
  umask(mask);
  ASSERT_TRUE(written);
  EXPECT_EQ(Entries(), std::set<std::string>{"NEW.km3"});
  EXPECT_EQ(Mode("NEW.km3"), 0644u);
}

TEST_F(ListFileTest, SavingThroughALinkReplacesTheFileItPointsTo) {
  fs::create_directory(dir_ / "sub");
  Put("sub/REAL.km3", Sentinel(12));
  fs::create_symlink("sub/REAL.km3", dir_ / "LINK.km3");
  FillSampleTable();
  ASSERT_TRUE(WriteListFile("LINK.km3"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "LINK.km3"));
  EXPECT_EQ(Get("sub/REAL.km3"), ImageBytes());
}

// Nothing is written where the user has said no writing: a read-only file or
// directory refuses the save, whoever runs the program.
TEST_F(ListFileTest, ReadOnlyFileOrDirectoryIsNotWritten) {
  Put("LOCKED.km3", Sentinel(ListFileBytes));
  MakeReadOnly(dir_ / "LOCKED.km3");
  fs::create_directory(dir_ / "FOLDER.km3");
  fs::create_directory(dir_ / "sub");
  MakeReadOnly(dir_ / "sub");
  FillSampleTable();

  EXPECT_FALSE(WriteListFile("LOCKED.km3"));
  EXPECT_EQ(Get("LOCKED.km3"), Sentinel(ListFileBytes));
  EXPECT_FALSE(WriteListFile("FOLDER.km3"));
  EXPECT_FALSE(WriteListFile("sub/NEW.km3"));
  EXPECT_TRUE(fs::is_empty(dir_ / "sub"));
  EXPECT_FALSE(WriteListFile("nowhere/NEW.km3"));
  EXPECT_EQ(Entries(), (std::set<std::string>{"FOLDER.km3", "LOCKED.km3", "sub"}));
}

// A failure at any step of the save leaves the old file byte for byte and no
// temporary file; where only the unnamed temporary file fails, the named one
// carries the save.
TEST_F(ListFileTest, FailureAtEachStepKeepsTheOldFile) {
  using S = SaveStep;
  const struct {
    const char* name;
    std::set<SaveStep> failing;
    bool saved;
  } cases[] = {
      {"write", {S::Write}, false},
      {"sync", {S::Sync}, false},
      {"close", {S::Close}, false},
      {"rename", {S::Rename}, false},
      {"no temporary file at all", {S::CreateUnnamed, S::CreateNamed}, false},
      {"named file, write", {S::CreateUnnamed, S::Write}, false},
      {"named file, rename", {S::CreateUnnamed, S::Rename}, false},
      {"unnamed file, named fails", {S::Link, S::CreateNamed}, false},
      {"no unnamed file", {S::CreateUnnamed}, true},
      {"unnamed file cannot be linked", {S::Link}, true},
      {"nothing fails", {}, true},
  };
  FillSampleTable();
  for (const auto& c : cases) {
    Put("OLD.km3", Sentinel(ListFileBytes));
    fs::permissions(dir_ / "OLD.km3", fs::perms(0604));
    failingSteps = c.failing;
    ScreenSaveSteps = FailSelected;
    EXPECT_EQ(WriteListFile("OLD.km3"), c.saved) << c.name;
    ScreenSaveSteps = nullptr;
    EXPECT_EQ(Entries(), std::set<std::string>{"OLD.km3"}) << c.name;
    EXPECT_EQ(Get("OLD.km3"), c.saved ? ImageBytes() : Sentinel(ListFileBytes)) << c.name;
    EXPECT_EQ(Mode("OLD.km3"), 0604u) << c.name;
  }
}

TEST_F(ListFileTest, FailedNewFileLeavesNothing) {
  failingSteps = {SaveStep::Rename};
  ScreenSaveSteps = FailSelected;
  EXPECT_FALSE(WriteListFile("NEW.km3"));
  EXPECT_TRUE(Entries().empty());
}

// A program killed in the middle of a save: the old file is whole. Killed
// before the new contents have a name, it leaves nothing else behind either.
TEST_F(ListFileTest, KillDuringTheSaveKeepsTheOldFile) {
  GTEST_FLAG_SET(death_test_style, "fast");
  FillSampleTable();
  Put("OLD.km3", Sentinel(ListFileBytes));

  ScreenSaveSteps = KillAtLink;
  EXPECT_EXIT(WriteListFile("OLD.km3"), ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(Entries(), std::set<std::string>{"OLD.km3"});
  EXPECT_EQ(Get("OLD.km3"), Sentinel(ListFileBytes));

  ScreenSaveSteps = KillAtRename;
  EXPECT_EXIT(WriteListFile("OLD.km3"), ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(Get("OLD.km3"), Sentinel(ListFileBytes));
}
