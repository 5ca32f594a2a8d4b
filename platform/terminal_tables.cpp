#include "platform/terminal_tables.h"

#include "core/text/cp437.h"

namespace platform {

ColourMode ChooseColourMode(bool hasColours, int colours, int pairs) {
  if (!hasColours) return ColourMode::Mono;
  if (colours >= 16 && pairs >= 129) return ColourMode::Sixteen;
  // The Linux console has exactly 64 pairs, one short of 1 + 63.
  if (colours >= 8 && pairs >= 64) return ColourMode::Eight;
  return ColourMode::Mono;
}

int CursesColour(int cga) {
  static constexpr int kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kOrder[cga & 7] + (cga & 8);
}

CellStyle StyleForAttr(std::uint8_t attr, ColourMode mode, int pairs) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  CellStyle style;
  style.blink = (attr & 0x80) != 0;
  switch (mode) {
    case ColourMode::Sixteen:
      style.pair = 1 + bg * 16 + fg;
      break;
    case ColourMode::Eight:
      style.pair = 1 + bg * 8 + (fg & 7);
      style.bold = (fg & 8) != 0;
      if (style.pair >= pairs) {
        // Only grey on grey falls off the end: a blank in black on grey
        // looks the same.
        style.pair = 1 + bg * 8;
        style.blank = true;
      }
      break;
    case ColourMode::Mono:
      // As the monochrome adapter showed it: 70h is reverse video, a
      // foreground of 1 underlines, the intensity bit brightens.
      style.reverse = bg == 7;
      style.underline = !style.reverse && (fg & 7) == 1;
      style.bold = (fg & 8) != 0;
      break;
  }
  return style;
}

CellStyle StyleForBlank(std::uint8_t attr, ColourMode mode, int pairs) {
  if (mode != ColourMode::Mono)
    return StyleForAttr(static_cast<std::uint8_t>((attr & 0x70) | 0x07), mode, pairs);
  CellStyle style = StyleForAttr(attr, mode, pairs);
  style.bold = false;
  style.blink = false;
  return style;
}

std::vector<PairColours> ColourPairs(ColourMode mode, int pairs) {
  std::vector<PairColours> result;
  if (mode == ColourMode::Mono) return result;
  const int foregrounds = mode == ColourMode::Sixteen ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < foregrounds; ++fg) {
      int pair = 1 + bg * foregrounds + fg;
      if (pair < pairs) result.push_back({pair, CursesColour(fg), CursesColour(bg)});
    }
  return result;
}

namespace {

constexpr KeySequence kAlternateKeys[] = {
    // F1-F4: xterm and VT100 keypad, rxvt and VT220, Linux console
    {"\033OP", ScanF1},
    {"\033[11~", ScanF1},
    {"\033[[A", ScanF1},
    {"\033OQ", ScanF1 + 1},
    {"\033[12~", ScanF1 + 1},
    {"\033[[B", ScanF1 + 1},
    {"\033OR", ScanF1 + 2},
    {"\033[13~", ScanF1 + 2},
    {"\033[[C", ScanF1 + 2},
    {"\033OS", ScanF1 + 3},
    {"\033[14~", ScanF1 + 3},
    {"\033[[D", ScanF1 + 3},
    {"\033[15~", ScanF1 + 4},
    {"\033[[E", ScanF1 + 4},
    {"\033[17~", ScanF1 + 5},
    {"\033[18~", ScanF1 + 6},
    {"\033[19~", ScanF1 + 7},
    {"\033[20~", ScanF1 + 8},
    {"\033[21~", ScanF1 + 9},
    // Home and End: VT220 and Linux console, rxvt, xterm in both cursor modes
    {"\033[1~", ScanHome},
    {"\033[7~", ScanHome},
    {"\033[H", ScanHome},
    {"\033OH", ScanHome},
    {"\033[4~", ScanEnd},
    {"\033[8~", ScanEnd},
    {"\033[F", ScanEnd},
    {"\033OF", ScanEnd},
    // arrows in normal and application cursor mode
    {"\033[A", ScanUp},
    {"\033OA", ScanUp},
    {"\033[B", ScanDown},
    {"\033OB", ScanDown},
    {"\033[C", ScanRight},
    {"\033OC", ScanRight},
    {"\033[D", ScanLeft},
    {"\033OD", ScanLeft},
    {"\033[2~", ScanIns},
    {"\033[3~", ScanDel},
    {"\033[5~", ScanPgUp},
    {"\033[6~", ScanPgDn},
};

}  // namespace

std::span<const KeySequence> AlternateKeySequences() { return kAlternateKeys; }

std::string CannotShowScreensText(std::string_view term, TerminalType type) {
  const char* why = type == TerminalType::NoCursorAddressing
                        ? "dat type kan de cursor niet plaatsen"
                    : type == TerminalType::Unknown ? "dat type is onbekend"
                                                    : "het gaat niet open";
  return "km3712: de terminal (TERM=" + std::string(term) + ") kan de schermen niet tonen: " + why +
         ". Zet TERM op het type van de terminal, bijvoorbeeld TERM=xterm-256color.";
}

std::optional<std::uint8_t> DosByteForChar(char32_t ch) {
  switch (ch) {
    case 0:  // Ctrl+Space: no character the program could use
      return std::nullopt;
    case 8:
    case 127:
      return 8;
    case 10:
    case 13:
      return 13;
    default:
      break;
  }
  if (ch < 0x80) return static_cast<std::uint8_t>(ch);
  // The glyphs of bytes below 80h are no keys: a typed heart must not
  // arrive as Ctrl+C.
  std::optional<std::uint8_t> byte = text::UnicodeToCp437(ch);
  if (byte && *byte >= 0x80) return byte;
  return std::nullopt;
}

}  // namespace platform
