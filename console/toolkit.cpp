/*
 * Keeps a stack of screen copies for pop-ups and draws framed windows, beside small key, cursor
 * and repeat helpers. A pop-up calls SaveScreen, draws, then calls RestoreScreen; only the screen
 * bytes come back, so the caller sets the window and colour again itself. The stack and its
 * remaining allowance are shared by the whole program, and start-up resets both.
 */
#include "console/toolkit.h"

#include <array>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "console/console.h"
#include "platform/host.h"
#include "platform/program_end.h"
#include "platform/video.h"

using platform::Video;

namespace {

constexpr std::size_t kSavedScreenBytes = 4100;  // the copy and the link

struct SavedScreen {
  std::array<std::uint8_t, platform::kVideoBytes> copy;
  std::unique_ptr<SavedScreen> link;
};

std::unique_ptr<SavedScreen> screenStack;
int stackDepth = 0;
std::size_t screenMemory = std::numeric_limits<std::size_t>::max();

[[noreturn]] void NoScreenMemory() {
  constexpr const char* kMessage = "Display pagina niet beschikbaar.";
  SetWindow(1, 1, 80, 25);
  ClearWindow();
  Write(kMessage);
  platform::EndProgram(1, std::string(kMessage) + "\n");
}

}  // namespace

void SaveScreen() {
  // With an allowance of 8200 two copies fit (8200, 4100, 0) and a third nested one ends the
  // program.
  if (screenMemory < kSavedScreenBytes) NoScreenMemory();
  auto block = std::unique_ptr<SavedScreen>(new (std::nothrow) SavedScreen);
  if (!block) NoScreenMemory();
  block->copy = Video.memory;
  block->link = std::move(screenStack);
  screenStack = std::move(block);
  screenMemory -= kSavedScreenBytes;
  ++stackDepth;
}

void RestoreScreen() {
  if (!screenStack) return;
  Video.memory = screenStack->copy;
  screenStack = std::move(screenStack->link);
  // At the maximum, adding 4100 would wrap round to 4099, and the next SaveScreen would end the
  // program.
  if (screenMemory != std::numeric_limits<std::size_t>::max()) screenMemory += kSavedScreenBytes;
  --stackDepth;
}

int ScreenStackDepth() { return stackDepth; }

void SetScreenMemory(std::size_t bytes) { screenMemory = bytes; }

void ResetScreenStack() {
  while (screenStack) screenStack = std::move(screenStack->link);
  stackDepth = 0;
  screenMemory = std::numeric_limits<std::size_t>::max();
}

void DrawFrame(int x1, int y1, int x2, int y2, std::string_view title) {
  if (title.size() > 80) title = title.substr(0, 80);
  const std::string line(x2 - x1 - 1 > 0 ? x2 - x1 - 1 : 0, static_cast<char>(205));
  GoToXY(x1, y1);
  WriteChar(201);
  Write(line);
  WriteChar(187);
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    GoToXY(x1, y);
    WriteChar(186);
    GoToXY(x2, y);
    WriteChar(186);
  }
  GoToXY(x1, y2);
  WriteChar(200);
  Write(line);
  WriteChar(188);
  GoToXY(x1, y1 + 2);
  WriteChar(204);
  GoToXY(x2, y1 + 2);
  WriteChar(185);
  GoToXY(x1 + 1, y1 + 2);
  Write(line);

  SetTextColour(10);
  // The 19 characters of the main menu's title, between columns 1 and 79, start at (1 + 79 - 19) /
  // 2 = 30.
  GoToXY((x1 + x2 - static_cast<int>(title.size())) / 2, y1 + 1);
  Write(title);
  SetTextColour(15);
  // The corners were window-relative while drawing but are absolute here; the two agree only when
  // the window in force started at (1, 1).
  SetWindow(x1 + 1, y1 + 3, x2 - 1, y2 - 1);
}

bool PollKey(std::uint8_t& ch) {
  // ReadKey waits, so it is called only once a key is there.
  ch = KeyPressed() ? ReadKey() : 0;
  return ch != 0;
}

void SetCursor(std::uint8_t mode) { Video.cursorVisible = mode != CursorHidden; }

void WriteRepeated(std::uint8_t ch, int count) {
  if (count < 1 || count > 100) return;
  Write(std::string(static_cast<std::size_t>(count), static_cast<char>(ch)));
}
