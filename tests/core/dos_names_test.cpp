#include "core/files/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/safe_file.h"
#include "failing_folder_reads.h"
#include "scratch_directory.h"

namespace fs = std::filesystem;

// Names go to disk in UTF-8 and come back as the code page shows them; what
// the code page lacks, or what is no UTF-8 at all, shows as '?'.
TEST(DosNames, CodePageAgainstUtf8) {
  const struct {
    const char* shown;
    const char* disk;
    bool roundTrip;
  } cases[] = {
      {"TEST.km3", "TEST.km3", true},
      {"CAF\x82.km3", "CAF\xC3\xA9.km3", true},                        // e acute
      {"\x8E\x99\x9A", "\xC3\x84\xC3\x96\xC3\x9C", true},              // A, O, U umlaut
      {"\xE1\xE6\xEA", "\xC3\x9F\xC2\xB5\xCE\xA9", true},              // sharp s, micro, omega
      {"\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", true},  // box drawing
      {"A?B",
       "A\xE2\x82\xAC"
       "B",
       false},  // the euro sign has no byte
      {"A?B",
       "A\xF0\x9F\x98\x80"
       "B",
       false},  // nor has an emoji
      {"A?B",
       "A\xE9"
       "B",
       false},  // Latin-1, not UTF-8
      {"A??B",
       "A\xC0\xAF"
       "B",
       false},  // an overlong slash
      {"A???B",
       "A\xED\xA0\x80"
       "B",
       false},                 // a surrogate
      {"A?", "A\xC3", false},  // cut short
      {"A?B",
       "A\x01"
       "B",
       false},  // a control character
      {"A?B",
       "A\xE2\x99\xA5"
       "B",
       false},  // a heart, the glyph of a control byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownName(c.disk), c.shown) << c.disk;
    if (c.roundTrip) {
      EXPECT_EQ(DiskName(c.shown), c.disk) << c.shown;
    }
  }
  for (int b = 0x20; b < 0x100; ++b) {
    const std::string shown(1, static_cast<char>(b));
    if (b != 0x7F) {
      EXPECT_EQ(ShownName(DiskName(shown)), shown) << b;
    }
  }
}

class DosNamesTest : public ::testing::Test {
 protected:
  void Put(const std::string& name) const { std::ofstream(dir_ / name) << "x"; }

  ScratchDirectory scratch_{"km3712-names"};
  const fs::path& dir_ = scratch_.path();
};

// A name with stand-ins is found by what it shows only where no other entry
// shows the same; a true '?' in a name is an ordinary character.
TEST_F(DosNamesTest, NamesWithStandInsAreFoundWhenUnambiguous) {
  Put("ONE\xE2\x82\xAC.km3");  // shows ONE?.km3
  Put("TWO\xE2\x82\xAC.km3");
  Put("TWO\xF0\x9F\x98\x80.km3");  // shows TWO?.km3 as well
  Put("THREE\xE2\x82\xAC.km3");
  Put("THREE?.km3");
  Put("caf\xC3\xA9.km3");
  fs::create_directory(dir_ / "MAP\xE2\x82\xAC");
  Put("MAP\xE2\x82\xAC/IN.km3");

  const struct {
    const char* typed;
    const char* found;
  } cases[] = {
      {"ONE?.km3", "ONE\xE2\x82\xAC.km3"},
      {"one?.KM3", "ONE\xE2\x82\xAC.km3"},
      {"TWO?.km3", "TWO?.km3"},      // two candidates: none is taken
      {"THREE?.km3", "THREE?.km3"},  // the true one
      {"three?.km3", "THREE?.km3"},
      {"CAF\x82.km3", "caf\xC3\xA9.km3"},
      {"map?/in.km3", "MAP\xE2\x82\xAC/IN.km3"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindOnDisk(c.typed), c.found) << c.typed;
}

// A name from the command line is the bytes the shell gave: a part with a
// byte above 127 is not read through the code page; a plain ASCII part is
// still found whatever its case, also below such a part.
TEST_F(DosNamesTest, GivenPathsAreTheirBytes) {
  Put("caf\xC3\xA9.km3");
  Put("caf\xE9.km3");  // Latin-1
  Put("Four.KM3");
  fs::create_directory(dir_ / "j\xC3\xB6rg");
  Put("j\xC3\xB6rg/Klant.KM3");
  const struct {
    const char* given;
    const char* found;
  } cases[] = {
      {"caf\xC3\xA9.km3", "caf\xC3\xA9.km3"},
      {"caf\xE9.km3", "caf\xE9.km3"},
      {"CAF\xC3\xA9.KM3", "CAF\xC3\xA9.KM3"},  // not plain ASCII: taken as it is
      {"four.km3", "Four.KM3"},
      {"j\xC3\xB6rg/klant.km3", "j\xC3\xB6rg/Klant.KM3"},
      {"./four.km3", "./Four.KM3"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindGivenPath(c.given), c.found) << c.given;
  // The screens' lookup reads the same bytes as code-page characters.
  EXPECT_NE(FindOnDisk("caf\xE9.km3"), "caf\xE9.km3");
}

// The tool's folder index finds what the lookup on disk finds: the exact
// case first, else the first in name order, an ordinary file before other
// kinds; bytes above 127 as they are.
TEST_F(DosNamesTest, FolderIndexFindsWhatTheDiskLookupFinds) {
  Put("FOUR.KM3");
  Put("Four.KM3");
  Put("four.km3");
  Put("klant.km3");
  fs::create_directory(dir_ / "LIJST.KM3");
  Put("lijst.km3");
  Put("caf\xC3\xA9.km3");
  Put("\xC3\xA4.km3");  // a umlaut, 0x84 in the code page
  fs::create_directory(dir_ / "Map");
  Put("Map/Klant.KM3");
  const struct {
    const char* given;
    const char* found;
  } cases[] = {
      {"FOUR.KM3", "FOUR.KM3"},  // the exact case
      {"four.km3", "four.km3"},
      {"Four.km3", "FOUR.KM3"},                // several: the first in name order
      {"KLANT.KM3", "klant.km3"},              // another case
      {"Lijst.km3", "lijst.km3"},              // a file before a folder of that name
      {"CAF\xC3\xA9.KM3", "CAF\xC3\xA9.KM3"},  // not plain ASCII: as it is
      {"caf\xC3\xA9.km3", "caf\xC3\xA9.km3"},
      {"map/klant.km3", "Map/Klant.KM3"},  // a folder too
      {"./MAP/KLANT.KM3", "./Map/Klant.KM3"},
      {"NIETS.km3", "NIETS.km3"},  // missing: the name as given
      {"niets/klant.km3", "niets/klant.km3"},
  };
  FolderIndex index;
  for (const auto& c : cases) {
    EXPECT_EQ(FindGivenPath(c.given, index), c.found) << c.given;
    EXPECT_EQ(FindGivenPath(c.given), c.found) << c.given;
  }
  // Through the code page, as the screens' lookup reads names: A-Z alone
  // change case.
  EXPECT_EQ(FindOnDisk("CAF\x82.KM3", index), "caf\xC3\xA9.km3");
  EXPECT_EQ(FindOnDisk("\x84.KM3", index), "\xC3\xA4.km3");
  EXPECT_EQ(FindOnDisk("\x8E.km3", index), FindOnDisk("\x8E.km3"));
  EXPECT_EQ(FindOnDisk("\x8E.km3", index), "\xC3\x84.km3");

  // The folder is read once: a name made since is found once the program
  // says so, and one removed is no longer found.
  Put("Nieuw.HEX");
  EXPECT_EQ(FindGivenPath("NIEUW.hex", index), "NIEUW.hex");
  index.Add("Nieuw.HEX");
  EXPECT_EQ(FindGivenPath("NIEUW.hex", index), "Nieuw.HEX");
  Put("Map/Uit.HEX");
  index.Add("./Map/Uit.HEX");
  EXPECT_EQ(FindGivenPath("map/uit.hex", index), "Map/Uit.HEX");
  fs::remove(dir_ / "klant.km3");
  EXPECT_EQ(FindGivenPath("KLANT.KM3", index), "KLANT.KM3");
  index.Remove("Nieuw.HEX");
  EXPECT_EQ(FindGivenPath("nieuw.hex", index), "nieuw.hex");
}

// A dangling link, a directory or a pipe takes a name as much as a file does.
TEST_F(DosNamesTest, AnyEntryTakesAName) {
  fs::create_symlink("nowhere", dir_ / "HERSTEL1.km3");
  fs::create_directory(dir_ / "herstel2.km3");
  ASSERT_EQ(mkfifo((dir_ / "Herstel3.KM3").c_str(), 0600), 0);
  EXPECT_EQ(FindEntry("", "HERSTEL1.km3", EntryKind::Any), "HERSTEL1.km3");
  EXPECT_EQ(FindEntry("", "HERSTEL2.km3", EntryKind::Any), "herstel2.km3");
  EXPECT_EQ(FindEntry("", "HERSTEL3.km3", EntryKind::Any), "Herstel3.KM3");
  EXPECT_EQ(FindEntry("", "HERSTEL4.km3", EntryKind::Any), std::nullopt);
  EXPECT_EQ(FindEntry("", "HERSTEL2.km3", EntryKind::Folder), "herstel2.km3");
  EXPECT_EQ(FindEntry("", "HERSTEL1.km3", EntryKind::Folder), std::nullopt);
}

// The load screen's listing: ordinary, visible list files in capitals and
// in order; folders, hidden files and other extensions are left out.
TEST_F(DosNamesTest, ListFilesOfTheCurrentDirectory) {
  Put("beta.km3");
  Put("Alpha.KM3");
  Put("caf\xC3\xA9.Km3");
  Put(".hidden.km3");
  Put("notes.txt");
  Put("lijst.km3.bak");
  fs::create_directory(dir_ / "map.km3");
  fs::create_symlink("beta.km3", dir_ / "link.km3");
  fs::create_symlink("nowhere", dir_ / "dangling.km3");
  EXPECT_EQ(ListFileNames(), (std::vector<std::string>{"ALPHA", "BETA", "CAF\x82", "LINK"}));
}

// A folder that readdir cannot read to its end (EOVERFLOW on a 32-bit
// system) is reported as such by every listing, never taken as the names
// read so far or as an empty folder; a name in its exact case is still
// found.
TEST_F(DosNamesTest, AFolderThatCannotBeReadIsSaidSo) {
  Put("alpha.km3");
  Put("beta.km3");
  FailingFolderReads failing;

  std::vector<std::string> names{"left over"};
  errno = 0;
  EXPECT_FALSE(ReadFolder(".", names));
  EXPECT_EQ(errno, EOVERFLOW);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(ListFileNames(), std::nullopt);
  FolderIndex index;
  EXPECT_EQ(index.Names("."), nullptr);
  EXPECT_EQ(RemoveStaleTemporaries("."), -1);
  EXPECT_EQ(RemoveStaleTemporaries(".", index), -1);

  const struct {
    const char* typed;
    const char* found;  // the path on disk
    bool unlisted;      // the folder is named as one that could not be listed
  } cases[] = {
      {"alpha.km3", "alpha.km3", false},
      {"ALPHA.KM3", "ALPHA.KM3", true},
      {"sub/alpha.km3", "sub/alpha.km3", true},  // "sub" itself is not there
  };
  for (const auto& c : cases) {
    for (const bool indexed : {false, true}) {
      UnlistedFolder unlisted;
      FolderIndex folders;
      EXPECT_EQ(indexed ? FindOnDisk(c.typed, folders, &unlisted) : FindOnDisk(c.typed, &unlisted),
                c.found)
          << c.typed;
      EXPECT_EQ(unlisted.error, c.unlisted ? EOVERFLOW : 0) << c.typed << " " << indexed;
      if (c.unlisted) {
        EXPECT_EQ(unlisted.path, ".") << c.typed;
      }
    }
  }
}
