// The console toolkit built on the services: a stack of saved screens for
// pop-ups, framed windows, the raw key poll, the cursor shape and a repeated
// character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Pushes a copy of the 4096 bytes of the screen. When the screen memory
// cannot supply a block of 4100 bytes the program ends with exit code 1.
void SaveScreen();
// Pops the newest copy back onto the screen; nothing when the stack is empty.
void RestoreScreen();
int ScreenStackDepth();
// The memory the screen stack may take, for tests; without a call it is
// limited only by the heap.
void SetScreenMemory(std::size_t bytes);
void ResetScreenStack();

void DrawFrame(int x1, int y1, int x2, int y2, std::string_view title);

// Direct console input: never waits; 0 when no key is waiting, and the 0 of
// an extended key (its scan code comes on the next call).
bool PollKey(std::uint8_t& ch);

constexpr std::uint8_t CursorHidden = 0;
constexpr std::uint8_t CursorNormal = 1;
void SetCursor(std::uint8_t mode);

// Count from 1 to 100 writes ch Count times; any other Count writes nothing.
void WriteRepeated(std::uint8_t ch, int count);
