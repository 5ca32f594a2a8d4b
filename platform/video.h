// The text-mode display the program draws on: 80x25 character/attribute
// pairs plus the cursor, as a PC's video memory and CRT controller held them.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kVideoBytes = 4096;  // one page: 4000 bytes of cells, 96 spare

struct VideoState {
  std::array<std::uint8_t, kVideoBytes> memory{};  // cell (x, y) at 2*(y*80+x): char, attr
  int cursorX = 0;                                 // 0-based absolute column
  int cursorY = 0;                                 // 0-based absolute row
  bool cursorVisible = true;

  std::uint8_t Char(int x, int y) const { return memory[Index(x, y)]; }
  std::uint8_t Attr(int x, int y) const { return memory[Index(x, y) + 1]; }
  void Put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
    memory[Index(x, y)] = ch;
    memory[Index(x, y) + 1] = attr;
  }
  static constexpr int Index(int x, int y) { return 2 * (y * kColumns + x); }
};

// The one display of the program.
extern VideoState Video;

// Blank screen in light grey on black, cursor home and shown.
void ResetVideo();

}  // namespace platform
