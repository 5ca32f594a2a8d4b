// The pieces of the terminal host that need no terminal: how the text-mode
// attributes look on a terminal, the PC keys its escape sequences and
// characters stand for, and the line for a terminal that cannot show the
// screens. Pure tables and functions, tested without a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The PC keyboard's scan codes of the keys a terminal sends as sequences.
inline constexpr std::uint8_t ScanF1 = 59, ScanHome = 71, ScanUp = 72, ScanPgUp = 73, ScanLeft = 75,
                              ScanRight = 77, ScanEnd = 79, ScanDown = 80, ScanPgDn = 81,
                              ScanIns = 82, ScanDel = 83, ScanShiftTab = 15;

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
