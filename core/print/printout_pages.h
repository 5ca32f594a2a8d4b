// The printout as a typesetter sees it: its pages (the form feeds mark
// them), each a list of lines in Unicode, and the paper sizes a queue or
// the system names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PrintoutPages {
  std::vector<std::vector<std::string>> pages;  // lines in UTF-8, without line ends
  int columns = 0;                              // the longest line, in characters
  int rows = 0;                                 // the most lines on one page
};

// Splits the bytes of a printout at its form feeds and line ends (CR LF, or
// a lone LF or CR), code page 437 turned into UTF-8. What follows the last
// form feed is a page only when it holds more than line ends, so the final
// form feed and line end give no empty sheet.
PrintoutPages SplitPrintout(std::string_view bytes);

struct PaperSize {
  double widthPt;
  double heightPt;
};

inline constexpr PaperSize PaperA4{595.276, 841.89};

// A paper named by CUPS (a PWG self-describing name such as
// "iso_a4_210x297mm" or "na_letter_8.5x11in") or by the system ("a4",
// "letter", "A4"); nothing for a name it cannot read.
std::optional<PaperSize> PaperFromName(std::string_view name);
