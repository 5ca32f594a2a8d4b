// The console services every screen draws with: a text window, a cursor
// relative to it, a text attribute, writing with wrap and scroll, and the
// keyboard. They work on platform::Video and the current host.
// Positions are 1-based; window corners are absolute screen coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ConsoleState {
  int windowLeft = 1;  // absolute corners, 1-based
  int windowTop = 1;
  int windowRight = 80;
  int windowBottom = 25;
  std::uint8_t textAttr = 0x07;
  std::uint8_t startAttr = 0x07;  // the attribute in force at start-up
  std::string previousLine;       // the template of ReadLine's Ctrl+D and Ctrl+F
};

extern ConsoleState Console;

// Window 1-80 x 1-25, attribute 07h, cursor home.
void ResetConsole();

// Ignored when x1 > x2, y1 > y2 or a corner lies off the screen; otherwise
// the cursor goes to the window's top-left corner.
void SetWindow(int x1, int y1, int x2, int y2);
void ClearWindow();         // blanks in the current attribute; cursor to (1, 1)
void ClearToEndOfLine();    // cursor stays
void GoToXY(int x, int y);  // window-relative; outside the window: ignored
int WhereX();
int WhereY();

// Each byte is a code page 437 character. 7 rings the bell, 8 moves left
// (not past column 1), 13 to column 1, 10 one row down; past the right edge
// the cursor wraps, below the last row the window scrolls up.
void Write(std::string_view text);
void WriteChar(std::uint8_t ch);
void WriteLine(std::string_view text = {});  // text, then CR LF
// Right-aligned in Width places, blanks in front; a longer text is not cut.
void WriteWidth(std::string_view text, int width);
void WriteNumber(long value, int width);

void SetTextColour(int colour);  // foreground 0-15; background bits stay
void HighVideo();
void LowVideo();
void NormalVideo();

// Waits for a key, no echo. An extended key gives 0; its scan code comes on
// the next call.
std::uint8_t ReadKey();
bool KeyPressed();
// Waits until a key is there or timeoutMs has passed, and leaves the key
// for ReadKey; true when one is there. NoTimeLimit waits for as long as it
// takes. A request to stop ends the program, as in KeyPressed.
constexpr int NoTimeLimit = -1;
bool WaitForKey(int timeoutMs);
// Reads a line typed at the cursor with echo (at most 126 characters) and
// the line end; gives the first maxLength characters.
std::string ReadLine(std::size_t maxLength);

void Sound(int hz);
void NoSound();
void Delay(int ms);

// Acts on a pending Ctrl+C, SIGTERM or hang-up: ends the program.
void CheckStop();
