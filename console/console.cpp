/*
 * Draws text in a window on platform::Video and reads keys from the current host. Video holds the
 * cursor as 0-based screen coordinates while Console holds 1-based corners, hence the many steps
 * of one. Text passes through PutChar, which keeps the cursor inside the window. Calls that write
 * or wait also run CheckStop, whose ProgramEnd exception unwinds through the open screens to
 * RunProgram.
 */
#include "console/console.h"

#include <algorithm>
#include <cstdint>

#include "platform/host.h"
#include "platform/program_end.h"
#include "platform/video.h"

using platform::Video;

ConsoleState Console;

namespace {

platform::Host& Host() { return platform::CurrentHost(); }

int WindowWidth() { return Console.windowRight - Console.windowLeft + 1; }

// Scrolls the window up one row; the new bottom row is blank in the
// current attribute.
void ScrollUp() {
  // Runs from the top down so that each row is read before it is overwritten. In a window of one
  // row nothing is copied and the row is just blanked.
  for (int y = Console.windowTop - 1; y < Console.windowBottom - 1; ++y)
    for (int x = Console.windowLeft - 1; x < Console.windowRight; ++x)
      Video.Put(x, y, Video.Char(x, y + 1), Video.Attr(x, y + 1));
  for (int x = Console.windowLeft - 1; x < Console.windowRight; ++x)
    Video.Put(x, Console.windowBottom - 1, ' ', Console.textAttr);
}

void LineFeed() {
  // With windowBottom 25 the last row is cursorY 24; there the text moves and the cursor stays.
  if (Video.cursorY + 1 >= Console.windowBottom)
    ScrollUp();
  else
    ++Video.cursorY;
}

void PutChar(std::uint8_t ch) {
  switch (ch) {
    case 7:
      Host().Bell();
      return;
    case 8:
      if (Video.cursorX + 1 > Console.windowLeft) --Video.cursorX;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      Video.cursorX = Console.windowLeft - 1;
      return;
    default:
      break;
  }
  Video.Put(Video.cursorX, Video.cursorY, ch, Console.textAttr);
  // The wrap comes right after the last column is filled, not with the next character, so writing
  // the bottom right cell of a window scrolls it.
  if (++Video.cursorX >= Console.windowRight) {
    Video.cursorX = Console.windowLeft - 1;
    LineFeed();
  }
}

}  // namespace

void CheckStop() {
  platform::StopRequest stop = Host().PendingStop();
  switch (stop) {
    case platform::StopRequest::None:
      return;
    case platform::StopRequest::Break:
      // PutChar rather than Write, which would enter CheckStop again.
      Host().FlushKeys();
      PutChar('^');
      PutChar('C');
      PutChar(13);
      PutChar(10);
      throw platform::ProgramEnd{255, "^C\n", stop};
    case platform::StopRequest::Terminate:
      // 128 plus the signal number: 15 for SIGTERM, and 1 for the hang-up below.
      throw platform::ProgramEnd{143, {}, stop};
    case platform::StopRequest::HangUp:
      throw platform::ProgramEnd{129, {}, stop};
  }
}

void ResetConsole() {
  Console = ConsoleState{};
  Video.cursorX = 0;
  Video.cursorY = 0;
}

void SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 > x2 || y1 > y2 || x1 < 1 || y1 < 1 || x2 > platform::kColumns || y2 > platform::kRows)
    return;
  Console.windowLeft = x1;
  Console.windowTop = y1;
  Console.windowRight = x2;
  Console.windowBottom = y2;
  Video.cursorX = x1 - 1;
  Video.cursorY = y1 - 1;
}

void ClearWindow() {
  CheckStop();
  for (int y = Console.windowTop - 1; y < Console.windowBottom; ++y)
    for (int x = Console.windowLeft - 1; x < Console.windowRight; ++x)
      Video.Put(x, y, ' ', Console.textAttr);
  Video.cursorX = Console.windowLeft - 1;
  Video.cursorY = Console.windowTop - 1;
}

void ClearToEndOfLine() {
  CheckStop();
  for (int x = Video.cursorX; x < Console.windowRight; ++x)
    Video.Put(x, Video.cursorY, ' ', Console.textAttr);
}

void GoToXY(int x, int y) {
  if (x < 1 || y < 1 || x > WindowWidth() || y > Console.windowBottom - Console.windowTop + 1)
    return;
  // In the window 3, 6 to 76, 23 the position (12, 2) becomes column 3 - 1 + 12 - 1 = 13 and row 6
  // - 1 + 2 - 1 = 6.
  Video.cursorX = Console.windowLeft - 1 + x - 1;
  Video.cursorY = Console.windowTop - 1 + y - 1;
}

int WhereX() { return Video.cursorX - (Console.windowLeft - 1) + 1; }
int WhereY() { return Video.cursorY - (Console.windowTop - 1) + 1; }

void Write(std::string_view text) {
  CheckStop();
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void WriteChar(std::uint8_t ch) {
  CheckStop();
  PutChar(ch);
}

void WriteLine(std::string_view text) {
  Write(text);
  PutChar(13);
  PutChar(10);
}

void WriteWidth(std::string_view text, int width) {
  CheckStop();
  for (int i = static_cast<int>(text.size()); i < width; ++i) PutChar(' ');
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void WriteNumber(long value, int width) { WriteWidth(std::to_string(value), width); }

void SetTextColour(int colour) {
  // Bits 4 to 6 stay, the low four bits and bit 7 come from colour: 0x17 with colour 14 gives
  // 0x1E.
  Console.textAttr =
      static_cast<std::uint8_t>((Console.textAttr & 0x70) | (colour & 0x0F) | (colour & 0x80));
}

void HighVideo() { Console.textAttr |= 0x08; }
void LowVideo() { Console.textAttr &= static_cast<std::uint8_t>(~0x08); }
void NormalVideo() { Console.textAttr = Console.startAttr; }

std::uint8_t ReadKey() {
  CheckStop();
  std::uint8_t key = Host().ReadKeyByte();
  // A stop that came in during the wait must act before the caller sees the key.
  CheckStop();
  return key;
}

bool KeyPressed() {
  CheckStop();
  bool waiting = Host().KeyWaiting();
  CheckStop();
  return waiting;
}

bool WaitForKey(int timeoutMs) {
  const std::int64_t end = Host().NowMs() + std::max(timeoutMs, 0);
  while (!KeyPressed()) {
    std::int64_t left = -1;
    if (timeoutMs >= 0) {
      // Measured against the fixed end, so waking early does not lengthen the wait. The key test
      // comes first: a timeout of 0 still reports a key that is there.
      left = end - Host().NowMs();
      if (left <= 0) return false;
    }
    // Blocks on the keyboard rather than polling it: a key ends the wait.
    Host().WaitForDevice(-1, 0, static_cast<int>(left));
  }
  return true;
}

std::string ReadLine(std::size_t maxLength) {
  constexpr std::size_t kLineMax = 126;
  std::string line;
  const std::string& previous = Console.previousLine;
  auto append = [&](char c) {
    if (line.size() >= kLineMax) return;
    line.push_back(c);
    WriteChar(static_cast<std::uint8_t>(c));
  };
  auto eraseLast = [&] {
    if (line.empty()) return;
    line.pop_back();
    Write("\b \b");
  };
  for (;;) {
    std::uint8_t key = ReadKey();
    if (key == 0) {
      ReadKey();  // an extended key means nothing on a typed line
      continue;
    }
    switch (key) {
      case 13:
        // The whole line becomes the template; maxLength cuts only the text returned.
        Console.previousLine = line;
        PutChar(13);
        PutChar(10);
        return line.substr(0, std::min(line.size(), maxLength));
      case 8:   // Backspace
      case 19:  // Ctrl+S
        eraseLast();
        break;
      case 27:  // Esc
      case 1:   // Ctrl+A
        while (!line.empty()) eraseLast();
        break;
      case 4:  // Ctrl+D: one character of the line before
        // The length typed so far is the index into the template: after "14" with "145.5" before
        // it, the next character is "5".
        if (line.size() < previous.size()) append(previous[line.size()]);
        break;
      case 6:  // Ctrl+F: the rest of the line before
        // append refuses silently at kLineMax, so without the second test a longer template would
        // loop forever.
        while (line.size() < previous.size() && line.size() < kLineMax)
          append(previous[line.size()]);
        break;
      default:
        if (key >= 32 && key != 127) append(static_cast<char>(key));
        break;
    }
  }
}

void Sound(int hz) { Host().Sound(hz); }
void NoSound() { Host().NoSound(); }

void Delay(int ms) {
  CheckStop();
  Host().Delay(ms);
  // Lets a stop raised during the pause act here rather than at the next output.
  CheckStop();
}
