/*
 * Gives each screen test a headless host and a temporary directory of its own, runs the program
 * there and turns the video state into text and attributes to compare. SetUp installs the host and
 * enters the directory, and TearDown undoes both. The screen readers take 1-based positions and
 * subtract one for the cells of the global Video, or of a copy passed in. Host, current directory
 * and Video are shared by the whole process, so two of these tests cannot run side by side in it.
 */
#include "screen_fixture.h"

#include <fstream>
#include <iterator>

#include "platform/host.h"
#include "platform/video.h"

using platform::Video;

void ScreenTest::SetUp() {
  platform::SetHost(&host);
  previousDir_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "km3712-screen-XXXXXX").string();
  // mkdtemp writes the final name over the X's, which is why the pattern is a modifiable string.
  workDir = mkdtemp(pattern.data());
  std::filesystem::current_path(workDir);
}

void ScreenTest::TearDown() {
  std::filesystem::current_path(previousDir_);
  std::error_code ignored;
  // A test may leave workDir read-only, which would stop the removal of its contents; errors are
  // ignored so that the host is still detached.
  std::filesystem::permissions(workDir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(workDir, ignored);
  platform::SetHost(nullptr);
}

// No test may reach the machine's real serial port (often the system
// console on a virtual machine) or its printer: a run that names none gets
// a port that does not exist and a printer that is a file.
ProgramResult ScreenTest::Run(const std::vector<std::string>& args) {
  std::vector<std::string> withDevices = args;
  auto named = [&](const std::string& option) {
    // rfind from position 0 can match only at the start, so this is a prefix test.
    for (const std::string& arg : args)
      if (arg.rfind(option, 0) == 0) return true;
    return false;
  };
  if (!named("--serial="))
    withDevices.push_back("--serial=" + (workDir / "no-serial-port").string());
  if (!named("--printer="))
    withDevices.push_back("--printer=" + (workDir / "printer.out").string());
  return RunProgram(withDevices);
}

std::string ScreenTest::Text(int column, int row, int length) const {
  return Text(Video, column, row, length);
}

std::string ScreenTest::Text(const platform::VideoState& screen, int column, int row, int length) {
  std::string text;
  // Stops at column 80, so the text can be shorter than asked: column 75 with length 10 gives 6
  // characters.
  for (int x = column; x < column + length && x <= 80; ++x)
    text.push_back(static_cast<char>(screen.Char(x - 1, row - 1)));
  return text;
}

std::uint8_t ScreenTest::Char(int column, int row) const { return Video.Char(column - 1, row - 1); }
std::uint8_t ScreenTest::Attr(int column, int row) const { return Video.Attr(column - 1, row - 1); }

bool ScreenTest::RunHasAttr(int column, int row, int length, std::uint8_t attr) const {
  return RunHasAttr(Video, column, row, length, attr);
}

bool ScreenTest::RunHasAttr(const platform::VideoState& screen, int column, int row, int length,
                            std::uint8_t attr) {
  for (int x = column; x < column + length; ++x)
    if (screen.Attr(x - 1, row - 1) != attr) return false;
  return true;
}

int ScreenTest::CursorColumn() const { return Video.cursorX + 1; }
int ScreenTest::CursorRow() const { return Video.cursorY + 1; }
bool ScreenTest::CursorVisible() const { return Video.cursorVisible; }

std::string ScreenTest::Dump() const {
  std::string dump;
  for (int row = 1; row <= 25; ++row) {
    std::string line = RowText(row);
    for (char& c : line) {
      // Plain char may be signed, and a code page letter such as 0x82 would then compare as
      // negative.
      auto u = static_cast<unsigned char>(c);
      if (u < 32 || u > 126) c = u == 0 ? ' ' : '#';
    }
    dump += line + "|\n";
  }
  return dump;
}

void ScreenTest::WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(workDir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty vector, just like an empty file; FileExists tells them apart.
std::vector<std::uint8_t> ScreenTest::ReadFile(const std::string& name) const {
  std::ifstream in(workDir / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ScreenTest::FileExists(const std::string& name) const {
  return std::filesystem::exists(workDir / name);
}
