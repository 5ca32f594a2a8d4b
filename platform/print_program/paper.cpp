// The paper a PDF is set on when no queue names one: the system's, as
// PAPERSIZE or the papersize file (PAPERCONF, else /etc/papersize) gives
// it, sizes from libpaper. An empty PAPERSIZE counts as none, so the file
// holds; a name that is empty or unknown is said, and A4 taken.
#include <paper.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/print/printout_pages.h"
#include "platform/print_program/print_program.h"

namespace print_program {

namespace {

// A margin every printer can print: 10 mm.
constexpr double kLeastMarginPt = 10 * 72 / 25.4;

Sheet WithLeastMargins(double width, double height) {
  return Sheet{width, height, kLeastMarginPt, kLeastMarginPt, kLeastMarginPt, kLeastMarginPt};
}

// The first word of the first line that is neither empty nor a comment;
// nothing when the file is not there.
bool NameInFile(const std::string& path, std::string& name) {
  std::ifstream in(path);
  if (!in) return false;
  name.clear();
  for (std::string line; std::getline(in, line);) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    name = line.substr(start, line.find_first_of(" \t\r", start) - start);
    break;
  }
  return true;
}

}  // namespace

bool NamedSheet(std::string_view name, Sheet& sheet) {
  if (const std::optional<PaperSize> size = PaperFromName(name)) {
    sheet = WithLeastMargins(size->widthPt, size->heightPt);
    return true;
  }
  const std::string text(name);
  bool known = false;
  if (paperinit() == 0) {
    if (const struct paper* info = paperinfo(text.c_str())) {
      sheet = WithLeastMargins(paperpswidth(info), paperpsheight(info));
      known = sheet.widthPt > 0 && sheet.heightPt > 0;
    }
    paperdone();
  }
  return known;
}

Sheet SystemSheet(std::string& warning) {
  const Sheet a4 = WithLeastMargins(PaperA4.widthPt, PaperA4.heightPt);
  std::string name;
  std::string source;
  const char* variable = std::getenv("PAPERSIZE");
  if (variable != nullptr && *variable != '\0') {
    name = variable;
    source = "PAPERSIZE";
  } else {
    const char* conf = std::getenv("PAPERCONF");
    source = conf != nullptr && *conf != '\0' ? conf : "/etc/papersize";
    // No file: the system names no paper, and A4 it is.
    if (!NameInFile(source, name)) return a4;
  }
  Sheet sheet;
  if (name.empty()) {
    warning = source + " noemt geen papierformaat; A4 gebruikt";
    return a4;
  }
  if (!NamedSheet(name, sheet)) {
    warning = "papierformaat '" + name + "' (" + source + ") is onbekend; A4 gebruikt";
    return a4;
  }
  return sheet;
}

}  // namespace print_program
