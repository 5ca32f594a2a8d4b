/*
 * Turns printout bytes into pages of UTF-8 lines, and paper names into sizes in points.
 * SplitPrintout cuts at form feeds, hands each page to PageLines and keeps the largest line width
 * and line count over all pages. PaperFromName first tries the measurements at the end of the
 * name, then the table of plain names.
 */
#include "core/print/printout_pages.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "core/text/ascii.h"
#include "core/text/cp437.h"
#include "core/text/utf8.h"

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kPointsPerInch = 72.0;

// The lines of one page; a line end at the very end closes the last line.
std::vector<std::string> PageLines(std::string_view page, int& columns) {
  std::vector<std::string> lines;
  std::string line;
  int width = 0;
  // Set while characters wait in line without a line end, so a page ending in CR LF gains no empty
  // extra line.
  bool open = false;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const char ch = page[i];
    if (ch == '\r' || ch == '\n') {
      if (ch == '\r' && i + 1 < page.size() && page[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      // A moved-from string holds an unspecified value, so it is cleared before reuse.
      line.clear();
      columns = std::max(columns, width);
      width = 0;
      open = false;
      continue;
    }
    // A blank stands for 0 as the screen shows it; the rest are glyphs.
    const auto byte = static_cast<std::uint8_t>(ch);
    text::AppendUtf8(line, byte == 0 ? U' ' : text::Cp437ToUnicode(byte));
    // Counts glyphs, as line.size() would count UTF-8 bytes and make a line of box characters too
    // wide.
    ++width;
    open = true;
  }
  if (open) {
    lines.push_back(std::move(line));
    columns = std::max(columns, width);
  }
  return lines;
}

std::optional<double> Number(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number, and !(value > 0) refuses nan along with 0 and negatives,
  // since from_chars can read nan.
  if (error != std::errc() || end != text.data() + text.size() || !(value > 0)) return std::nullopt;
  return value;
}

// The "WxHunit" part that ends every PWG media name.
std::optional<PaperSize> SelfDescribed(std::string_view name) {
  // The last underscore starts the size: na_letter_8.5x11in leaves 8.5x11in, which at 72 points an
  // inch gives 612 by 792.
  const std::size_t underscore = name.rfind('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  std::string_view size = name.substr(underscore + 1);
  double unit = 0;
  if (size.ends_with("mm")) {
    unit = kPointsPerMm;
  } else if (size.ends_with("in")) {
    unit = kPointsPerInch;
  } else {
    return std::nullopt;
  }
  size.remove_suffix(2);
  const std::size_t x = size.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto width = Number(size.substr(0, x));
  auto height = Number(size.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return PaperSize{*width * unit, *height * unit};
}

struct NamedPaper {
  const char* name;
  PaperSize size;
};

// The sizes the system and older queues name in words.
constexpr NamedPaper kNamed[] = {
    {"a3", {841.89, 1190.551}}, {"a4", PaperA4},          {"a5", {419.528, 595.276}},
    {"b5", {498.898, 708.661}}, {"letter", {612, 792}},   {"legal", {612, 1008}},
    {"executive", {522, 756}},  {"tabloid", {792, 1224}}, {"ledger", {1224, 792}},
    {"halfletter", {396, 612}},
};

}  // namespace

PrintoutPages SplitPrintout(std::string_view bytes) {
  PrintoutPages out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t feed = bytes.find('\f', start);
    const bool last = feed == std::string_view::npos;
    std::string_view page = bytes.substr(start, last ? std::string_view::npos : feed - start);
    // Only the tail is tested this way: an empty page between two form feeds still counts, while
    // empty input gives no page.
    if (last && page.find_first_not_of("\r\n") == std::string_view::npos) break;
    out.pages.push_back(PageLines(page, out.columns));
    out.rows = std::max(out.rows, static_cast<int>(out.pages.back().size()));
    if (last) break;
    start = feed + 1;
  }
  return out;
}

std::optional<PaperSize> PaperFromName(std::string_view name) {
  if (auto size = SelfDescribed(name)) return size;
  const std::string lower = text::AsciiLowered(name);
  // The names in kNamed must be lower case, or this comparison cannot match them.
  for (const NamedPaper& paper : kNamed)
    if (lower == paper.name) return paper.size;
  return std::nullopt;
}
