// Runs the real program on the headless host. Each test scripts its keys,
// runs the program until they run out (or it ends) and reads the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/headless_host.h"
#include "platform/video.h"

// Extended-key scan codes.
namespace scan {
constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66;
constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                       PgDn = 81, Ins = 82, Del = 83;
}  // namespace scan

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ProgramResult Run(const std::vector<std::string>& args = {});

  // Absolute 1-based positions, as on the screen; with a screen named, on
  // that copy (one the host kept, say) instead.
  std::string Text(int column, int row, int length) const;
  static std::string Text(const platform::VideoState& screen, int column, int row, int length);
  std::string RowText(int row) const { return Text(1, row, 80); }
  std::uint8_t Char(int column, int row) const;
  std::uint8_t Attr(int column, int row) const;
  // True when every cell of the run has this attribute.
  bool RunHasAttr(int column, int row, int length, std::uint8_t attr) const;
  static bool RunHasAttr(const platform::VideoState& screen, int column, int row, int length,
                         std::uint8_t attr);
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const;
  std::string Dump() const;  // the whole screen, for failure messages

  // Files in the test's own working directory.
  void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::vector<std::uint8_t> ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;

  platform::HeadlessHost host;
  std::filesystem::path workDir;

 private:
  std::filesystem::path previousDir_;
};
