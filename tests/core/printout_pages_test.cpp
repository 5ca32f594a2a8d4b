/*
 * Checks how printout bytes become pages of Unicode lines and how a paper name becomes a size in
 * points. SplitPrintout gets short texts whose pages and widest line are known, then code page 437
 * letters. PaperFromName gets names with dimensions, bare names and names it must refuse.
 */
#include "core/print/printout_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pages = std::vector<std::vector<std::string>>;

struct SplitCase {
  const char* name;
  std::string bytes;
  Pages pages;
  int columns;
};

TEST(SplitPrintout, PagesAreWhatTheFormFeedsMark) {
  // A line end after a feed makes a blank line if another feed follows, as in the page {""}, but
  // adds no page at the end of the text.
  const SplitCase cases[] = {
      {"one page and the final feed", "ab\r\ncd\r\n\f\r\n", {{"ab", "cd"}}, 2},
      {"a feed with no line end after it", "a\r\n\fb\r\n\f\r\n", {{"a"}, {"b"}}, 1},
      {"a page of the header alone", "a\r\n\f\r\n\fb\r\n\f\r\n", {{"a"}, {""}, {"b"}}, 1},
      {"blank lines kept", "a\r\n\r\n\r\nb\r\n\f\r\n", {{"a", "", "", "b"}}, 1},
      {"lone LF and CR end lines too", "a\nbc\rd\f\r\n", {{"a", "bc", "d"}}, 2},
      {"text after the last feed is a page", "a\fb", {{"a"}, {"b"}}, 1},
      {"nothing", "", {}, 0},
  };
  for (const SplitCase& c : cases) {
    const PrintoutPages split = SplitPrintout(c.bytes);
    EXPECT_EQ(split.pages, c.pages) << c.name;
    EXPECT_EQ(split.columns, c.columns) << c.name;
  }
}

TEST(SplitPrintout, CodePage437InUnicodeAndColumnsByCharacter) {
  const PrintoutPages split = SplitPrintout("\x90\x8e\xe1 x\r\n\f\r\n");
  ASSERT_EQ(split.pages.size(), 1u);
  EXPECT_EQ(split.pages[0][0], "\u00c9\u00c4\u00df x");
  // The three letters take two bytes each in UTF-8, so the line is 8 bytes long but 5 columns
  // wide.
  EXPECT_EQ(split.columns, 5);
  EXPECT_EQ(split.rows, 1);
}

struct PaperCase {
  const char* name;
  bool known;
  double width;
  double height;
};

TEST(PaperFromName, CupsAndSystemNames) {
  // A point is 1/72 inch: 210 / 25.4 * 72 = 595.276 and 8.5 * 72 = 612. A name with an incomplete
  // dimension is refused even though it begins with iso_a4.
  const PaperCase cases[] = {
      {"iso_a4_210x297mm", true, 595.276, 841.89},
      {"na_letter_8.5x11in", true, 612, 792},
      {"na_legal_8.5x14in", true, 612, 1008},
      {"iso_a5_148x210mm", true, 419.528, 595.276},
      {"a4", true, 595.276, 841.89},
      {"Letter", true, 612, 792},
      {"A3", true, 841.89, 1190.551},
      {"iso_a4_x297mm", false, 0, 0},
      {"custom_foo", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const PaperCase& c : cases) {
    const std::optional<PaperSize> paper = PaperFromName(c.name);
    ASSERT_EQ(paper.has_value(), c.known) << c.name;
    if (!paper) continue;
    EXPECT_NEAR(paper->widthPt, c.width, 0.01) << c.name;
    EXPECT_NEAR(paper->heightPt, c.height, 0.01) << c.name;
  }
}

}  // namespace
