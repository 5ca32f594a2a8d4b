/*
 * Builds the whole printout in one string: PrintedList walks the channels in order, puts a header
 * before the first channel of a page and a form feed after a full one. Its line count, not the
 * text, decides where pages break, so it must agree with the lines PageHeader writes. A table
 * without frequencies still gives one page with its header.
 */
#include "core/print/printed_list.h"

#include <cstdio>

namespace {

constexpr char kFormFeed = '\f';
constexpr const char* kLineEnd = "\r\n";
// Must equal the number of Line calls in PageHeader; channel lines are counted on from here, so 10
// plus 46 channels makes 56, the first count above kPageFull.
constexpr int kHeaderLines = 10;
constexpr int kPageFull = 55;  // a page ends once it holds more lines than this

Real6 Zero() { return Real6{}; }

void Line(std::string& out, std::string_view text = {}) {
  out += text;
  out += kLineEnd;
}

void PageHeader(std::string& out, std::string_view customerName, std::string_view projectNumber,
                std::string_view dateText) {
  Line(out, "       **********************  TESSORIM B.V.  **********************");
  Line(out);
  Line(out, std::string("       Naam          : ").append(customerName));
  Line(out, std::string("       Projectnummer : ").append(projectNumber));
  Line(out, std::string("       Datum         : ").append(dateText));
  Line(out);
  Line(out, "       Kanaal    Zendfrequentie    Ontvangstfrequentie");
  Line(out);
  Line(out);
  Line(out);
}

void ChannelLine(std::string& out, int channel, const Real6& tx, const Real6& rx) {
  char number[8];
  std::snprintf(number, sizeof number, "%3d", channel);
  std::string line = std::string(9, ' ') + number + std::string(8, ' ');
  // Eight blanks hold the transmit column open, so a receive frequency on its own still falls
  // under its heading.
  line += tx > Zero() ? FormatFreq(tx) : std::string(8, ' ');
  if (rx > Zero()) line += std::string(12, ' ') + FormatFreq(rx);
  Line(out, line);
}

}  // namespace

std::string PrintedList(const ChannelTableRecord& table, std::string_view customerName,
                        std::string_view projectNumber, std::string_view dateText) {
  std::string out;
  int pageLines = 1;  // 1: the next channel starts a page
  for (int channel = 0; channel < ChannelCount; ++channel) {
    const Real6& tx = table.TxFreq[channel];
    const Real6& rx = table.RxFreq[channel];
    if (pageLines == 1) {
      PageHeader(out, customerName, projectNumber, dateText);
      pageLines = kHeaderLines;
    }
    if (tx > Zero() || rx > Zero()) {
      ChannelLine(out, channel, tx, rx);
      ++pageLines;
    }
    // The last channel starts no new page here, as the form feed after the loop closes the page it
    // is on.
    if (pageLines > kPageFull && channel < ChannelCount - 1) {
      out += kFormFeed;
      pageLines = 1;
    }
  }
  out += kFormFeed;
  out += kLineEnd;
  return out;
}

std::string PrintedDateText(int day, int month, int year) {
  char text[48];
  std::snprintf(text, sizeof text, "%2d/%2d/%4d", day, month, year);
  return std::string(text).substr(0, 40);
}

bool PrintFieldTakes(PrintField field, std::uint8_t ch) {
  const bool digit = ch >= '0' && ch <= '9';
  if (field == PrintField::Project) return digit || ch == 'M';
  return digit || ch == ' ' || ch == '.' || (ch >= 'A' && ch <= 'Z');
}
