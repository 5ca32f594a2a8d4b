// The field editor driven by scripted keys on the headless host: the text,
// the flags and the cursor it leaves, and what the field shows.
#include "console/field_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "console/console.h"
#include "console/toolkit.h"
#include "platform/headless_host.h"
#include "platform/program_end.h"
#include "platform/video.h"

namespace {

using platform::Video;

// With the window as large as the screen, the positions given to EditField are also absolute ones;
// the field covers columns 10 to 17.
constexpr int kX = 10, kY = 5;  // the field's first place, absolute (window = screen)
constexpr char kDot = static_cast<char>(249);

// Keys as text: ordinary characters as they are, the rest in angle brackets.
void Script(platform::HeadlessHost& host, const std::string& keys) {
  // The sign tells the two kinds of key apart: negative numbers are sent through host.Extended
  // without their sign, the others through host.Key. Thus "L", -75, becomes the extended code 75.
  // An unknown name throws from at().
  static const std::map<std::string, int> kNamed = {
      {"Enter", 13}, {"Esc", 27},   {"BS", 8},    {"DEL", 127},  {"Tab", 9},
      {"L", -75},    {"R", -77},    {"Up", -72},  {"Dn", -80},   {"End", -79},
      {"PgUp", -73}, {"PgDn", -81}, {"Del", -83}, {"Home", -71}, {"F1", -59},
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '<') {
      host.Key(static_cast<std::uint8_t>(keys[i]));
      continue;
    }
    const std::size_t close = keys.find('>', i);
    const int code = kNamed.at(keys.substr(i + 1, close - i - 1));
    if (code < 0)
      host.Extended(static_cast<std::uint8_t>(-code));
    else
      host.Key(static_cast<std::uint8_t>(code));
    i = close;
  }
}

std::string Repeat(const std::string& keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

// Reads the video memory, which counts from 0, while kX and kY count from 1.
std::string Shown(int length) {
  std::string text;
  for (int x = kX; x < kX + length; ++x)
    text.push_back(static_cast<char>(Video.Char(x - 1, kY - 1)));
  return text;
}

class FieldEditorTest : public ::testing::Test {
 protected:
  // The host, the video memory, the console and the screen stack outlive a single test, so each
  // test has to start them afresh.
  void SetUp() override {
    platform::SetHost(&host);
    platform::ResetVideo();
    ResetConsole();
    ResetScreenStack();
  }
  // The host is a member of the fixture and is destroyed with it, so it is detached first and no
  // pointer to it remains.
  void TearDown() override { platform::SetHost(nullptr); }

  platform::HeadlessHost host;
};

// How the field was left, as the two flags report it: Forward is moveForward alone, Stop is
// stopEntry alone, and Back is neither.
enum class Left { Forward, Stop, Back };

struct LeftCase {
  const char* name;
  std::string start;
  std::string keys;
  std::string text;  // Text on return
  Left how;
};

// All fields are eight places wide. Backspace removes the character before the cursor and pads
// with a blank: three moves right and Backspace make " 6.5000 " of " 68.5000". Del removes the one
// under the cursor and shortens the text to " 6.5000". The step keys and "=" replace the whole
// text by themselves. A text longer than the field loses its last character at each key, Enter
// included, so Left and Enter cut ten characters to eight; End and Esc give it back whole.
const LeftCase kLeftCases[] = {
    {"EightDigitsLeaveWithoutEnter", " 68.5000", "12345678", "12345678", Left::Forward},
    {"RightEightTimesLeavesForwards", " 68.5000", Repeat("<R>", 8), " 68.5000", Left::Forward},
    {"EnterOnAnUnchangedField", " 68.5000", "<Enter>", " 68.5000", Left::Forward},
    {"DigitsOverwriteFromTheFirstPlace", " 68.5000", "14<Enter>", "148.5000", Left::Forward},
    {"PointIsTyped", " 68.5000", "1.<Enter>", "1.8.5000", Left::Forward},
    {"BackspaceOnTheFirstPlaceDoesNothing", " 68.5000", "<BS><Enter>", " 68.5000", Left::Forward},
    {"BackspaceInTheMiddleShiftsAndPadsWithABlank", " 68.5000", "<R><R><R><BS><Enter>", " 6.5000 ",
     Left::Forward},
    {"BackspaceOnAnEmptyText", "", "<BS><Enter>", "", Left::Forward},
    {"DelOnTheFirstPlaceShortensTheText", " 68.5000", "<Del><Enter>", "68.5000", Left::Forward},
    {"DelCharacterDeletesAsDel", " 68.5000", "<R><R><DEL><Enter>", " 6.5000", Left::Forward},
    {"DelPastTheEndDoesNothing", " 68.5000", "<Del>" + Repeat("<R>", 7) + "<Del><Enter>", "68.5000",
     Left::Forward},
    {"TypedOnePastAShortenedEndIsAppended", " 68.5000", "<Del>" + Repeat("<R>", 8) + "9",
     "68.50009", Left::Forward},
    {"BackspaceOnePastAShortenedEnd", " 68.5000", "<Del>" + Repeat("<R>", 7) + "<BS><Enter>",
     "68.500 ", Left::Forward},
    {"LeftStopsAtTheFirstPlace", " 68.5000", "<L><L>1<Enter>", "168.5000", Left::Forward},
    {"LeftThenOverwrite", " 68.5000", "<R><R><R><L>9<Enter>", " 69.5000", Left::Forward},
    {"EscBringsBackTheStartText", " 68.5000", "12<BS><Del>3<Esc>", " 68.5000", Left::Forward},
    {"MinusEndsAtOnce", " 68.5000", "12-", "-", Left::Forward},
    {"PlusEndsAtOnce", " 68.5000", "<R><R>+", "+", Left::Forward},
    {"EqualsEndsAtOnce", " 68.5000", "=", "=", Left::Forward},
    {"DownLeavesForwards", " 68.5000", "1<Dn>", "168.5000", Left::Forward},
    {"EndStops", " 68.5000", "12<End>", "128.5000", Left::Stop},
    {"UpLeavesBackwards", " 68.5000", "1<Up>", "168.5000", Left::Back},
    {"PgUpLeavesBackwards", " 68.5000", "<PgUp>", " 68.5000", Left::Back},
    {"PgDnLeavesBackwards", " 68.5000", "<PgDn>", " 68.5000", Left::Back},
    {"LettersBlanksPunctuationAndOtherKeysIgnored", " 68.5000", "aZ ,/*<Tab><F1><Home>!1<Enter>",
     "168.5000", Left::Forward},
    {"LongTextLosesOneCharacterPerKey", "10000.0000", "<L><Enter>", "10000.00", Left::Forward},
    {"LongTextEnterStillDropsOne", "10000.0000", "<Enter>", "10000.000", Left::Forward},
    {"LongTextLeftByEndAsItWas", "10000.0000", "<End>", "10000.0000", Left::Stop},
    {"LongTextEscGivesItBackWhole", "10000.0000", "<L><L><Esc>", "10000.0000", Left::Forward},
};

void PrintTo(const LeftCase& c, std::ostream* os) { *os << c.name; }

class FieldEditorLeftTest : public FieldEditorTest,
                            public ::testing::WithParamInterface<LeftCase> {};

TEST_P(FieldEditorLeftTest, TextAndFlags) {
  const LeftCase& c = GetParam();
  Script(host, c.keys);
  // A marker behind the script: a field that reads one key too many would take it.
  host.Type("7");  // must stay unread
  std::string text = c.start;
  // No case expects both flags true, so EditField has to write them itself; a flag left untouched
  // shows up in the cases that expect false.
  bool moveForward = true, stopEntry = true;
  EditField(text, moveForward, stopEntry, 8, kX, kY);

  EXPECT_EQ(text, c.text);
  EXPECT_EQ(moveForward, c.how == Left::Forward);
  EXPECT_EQ(stopEntry, c.how == Left::Stop);
  ASSERT_EQ(host.keys.size(), 1u) << "the field read past the key that left it";
  // Once left, the empty places are blanks, never dots.
  const std::string shown = Shown(std::max<int>(8, static_cast<int>(text.size())));
  std::string expected = text;
  // "68.5000" is padded to eight places with a blank, so a dot left in the last place fails the
  // comparison.
  expected.resize(shown.size(), ' ');
  EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, FieldEditorLeftTest, ::testing::ValuesIn(kLeftCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct OpenCase {
  const char* name;
  std::string start;
  std::string keys;
  std::string shown;  // the field while it is open
  int place;          // where the cursor stands, 1-based in the field
};

// The scripts stop before the field is left. Two Dels make "8.5000", six characters and two dots,
// and nine moves right stop at place 7, the first empty one. A long text is shown whole until the
// first key, which cuts it from ten characters to nine.
const OpenCase kOpenCases[] = {
    {"OpensOnTheFirstPlace", " 68.5000", "", " 68.5000", 1},
    {"EachDigitMovesOneRight", " 68.5000", "123", "123.5000", 4},
    {"BackspaceMovesBack", " 68.5000", "12<BS>", "18.5000 ", 2},
    {"DelShowsADotInTheLastPlace", " 68.5000", "<Del>", std::string("68.5000") + kDot, 1},
    {"RightStopsOnePastAShortenedEnd", " 68.5000", "<Del><Del>" + Repeat("<R>", 9),
     std::string("8.5000") + kDot + kDot, 7},
    {"IgnoredKeysKeepThePlace", " 68.5000", "<R><R>x<F1>", " 68.5000", 3},
    {"LongTextShownWholeUntilAKey", "10000.0000", "", "10000.0000", 1},
    {"LongTextCutByTheFirstKey", "10000.0000", "<R>", "10000.000", 2},
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class FieldEditorOpenTest : public FieldEditorTest,
                            public ::testing::WithParamInterface<OpenCase> {};

TEST_P(FieldEditorOpenTest, ShownAndPlace) {
  const OpenCase& c = GetParam();
  Script(host, c.keys);
  std::string text = c.start;
  bool moveForward = false, stopEntry = false;
  // Running out of keys throws out of EditField in the middle of the edit, so the screen and the
  // cursor stay as they were with the field open.
  EXPECT_THROW(EditField(text, moveForward, stopEntry, 8, kX, kY), platform::KeysExhausted);
  EXPECT_EQ(Shown(static_cast<int>(c.shown.size())), c.shown);
  // The cursor counts from 0 and the place from 1: place 4 of a field at column 10 is absolute
  // column 13.
  EXPECT_EQ(Video.cursorX + 1, kX + c.place - 1);
  EXPECT_EQ(Video.cursorY + 1, kY);
}

INSTANTIATE_TEST_SUITE_P(Keys, FieldEditorOpenTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FieldEditorTest, DrawsInTheAttributeInForceRelativeToTheWindow) {
  SetWindow(3, 6, 76, 23);
  // Colour 2 with high intensity gives 2 + 8 = 0x0A, the attribute expected in all eight places,
  // not just in the typed one.
  SetTextColour(2);
  HighVideo();
  host.Type("1");
  std::string text = "  0.0000";
  bool moveForward = false, stopEntry = false;
  EXPECT_THROW(EditField(text, moveForward, stopEntry, 8, 35, 2), platform::KeysExhausted);
  // Window column 35, row 2 is absolute column 37, row 7.
  for (int x = 37; x < 45; ++x) EXPECT_EQ(Video.Attr(x - 1, 6), 0x0A) << x;
  // Given from 0, this is column 37, row 7, the first place of the field; after one digit the
  // cursor has moved on to column 38.
  EXPECT_EQ(Video.Char(36, 6), '1');
  EXPECT_EQ(Video.cursorX + 1, 38);
  EXPECT_EQ(Video.cursorY + 1, 7);
}

}  // namespace
