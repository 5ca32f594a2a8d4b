// The host of the real program: the terminal it runs in, through ncursesw.
// Video is drawn at every wait; keys are turned into DOS key bytes; Ctrl+C,
// SIGINT, SIGTERM, SIGHUP and a lost terminal become stop requests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace platform {

// Takes over the terminal. nullptr when no terminal can be opened; the
// reason has been written to stderr.
std::unique_ptr<Host> MakeTerminalHost();

// The pieces of the terminal host that need no terminal.

// How a terminal can show the 16 text-mode colours: with 16 colours of its
// own, with 8 and bold for intensity, or not at all.
enum class ColourMode { Sixteen, Eight, Mono };

ColourMode ChooseColourMode(bool hasColours, int colours, int pairs);

// The curses colour number of a text-mode colour 0-15 (curses orders red
// and blue the other way round).
int CursesColour(int cga);

struct CellStyle {
  int pair = 0;  // colour pair; 0 only in Mono mode
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool blink = false;
  bool blank = false;  // show a blank whatever the character
};

// The look of a cell with this attribute byte, on a terminal with `pairs`
// colour pairs (pair 0 included).
CellStyle StyleForAttr(std::uint8_t attr, ColourMode mode, int pairs);
// The look of a blank with this attribute: only what shows on a blank is
// kept, so that blanks which look alike are alike for curses, and a screen
// cleared in another foreground colour costs no output.
CellStyle StyleForBlank(std::uint8_t attr, ColourMode mode, int pairs);

struct PairColours {
  int pair;
  int fg;  // curses colours
  int bg;
};
// The colour pairs to set up for a mode.
std::vector<PairColours> ColourPairs(ColourMode mode, int pairs);

// Escape sequences that common terminals (xterm, VT220, rxvt, the Linux
// console) send for the PC's cursor and function keys, each with the scan
// code the PC keyboard gives for it; they add to what terminfo knows.
struct KeySequence {
  const char* sequence;
  std::uint8_t scan;
};
std::span<const KeySequence> AlternateKeySequences();

// Whether terminfo knows the terminal type, and whether it can put the
// cursor anywhere on the screen.
enum class TerminalType { Usable, NoCursorAddressing, Unknown };

// The one line on stderr when the terminal cannot show the screens.
std::string CannotShowScreensText(std::string_view term, TerminalType type);

// The DOS key byte of a typed character: Backspace in any form is 8, Enter
// 13, a character beyond ASCII its code page 437 byte; nothing for a
// character the PC keyboard could not give.
std::optional<std::uint8_t> DosByteForChar(char32_t ch);

}  // namespace platform
