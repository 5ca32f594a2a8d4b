#include "core/print/printed_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/freq/channel_list.h"

namespace {

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(KM_FIXTURE_DIR) + "/print/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

Real6 Freq(double mhz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", mhz);
  return ParseFreq(text);
}

double Ramp(int channel) { return 150 + channel * 0.0125; }

void BothWays(ChannelTableRecord& table, int first, int last) {
  for (int n = first; n <= last; ++n) {
    table.TxFreq[n] = Freq(Ramp(n));
    table.RxFreq[n] = Freq(Ramp(n) + 4.6);
  }
}

void NoChannels(ChannelTableRecord&) {}

void OneWayChannels(ChannelTableRecord& table) {
  table.TxFreq[0] = Freq(145.5);     // the line ends after column 28
  table.RxFreq[5] = Freq(430.0125);  // blanks under the transmit column
  table.TxFreq[7] = Freq(146.0375);
  table.RxFreq[7] = Freq(146.6375);
}

void Channels0To45(ChannelTableRecord& table) { BothWays(table, 0, 45); }
void Channels0To46(ChannelTableRecord& table) { BothWays(table, 0, 46); }

void TransmitFrom36(ChannelTableRecord& table) {
  for (int n = 36; n < ChannelCount; ++n) table.TxFreq[n] = Freq(Ramp(n));
}

struct GoldenCase {
  const char* file;
  void (*fill)(ChannelTableRecord&);
  const char* customer;
  const char* project;
  const char* date;
};

class PrintedListGolden : public ::testing::TestWithParam<GoldenCase> {};

// The whole printout, byte for byte: CR LF line ends, the form feed straight
// after a page's 46th channel line, and the form feed and line end at the end.
TEST_P(PrintedListGolden, MatchesTheGoldenFile) {
  const GoldenCase& c = GetParam();
  ChannelTableRecord table;
  c.fill(table);
  std::string printed = PrintedList(table, c.customer, c.project, c.date);
  EXPECT_TRUE(printed == Golden(c.file)) << "printed:\n" << printed;
}

std::string CaseName(const ::testing::TestParamInfo<GoldenCase>& param) {
  std::string file = param.param.file;
  return file.substr(0, file.find('.'));
}

INSTANTIATE_TEST_SUITE_P(
    Printouts, PrintedListGolden,
    ::testing::Values(
        // Empty fields are allowed: the header lines end after the colon.
        GoldenCase{"empty_list.prn", NoChannels, "", "", "21/12/1993"},
        GoldenCase{"one_way_channels.prn", OneWayChannels, "RADIO B.V.", "12M", " 5/ 3/1994"},
        // 46 channels ending below 127: the next page carries the header alone.
        GoldenCase{"full_page.prn", Channels0To45, "KLANT", "1994", "21/12/1993"},
        GoldenCase{"second_page.prn", Channels0To46, "KLANT", "1994", "21/12/1993"},
        // The second page fills up at channel 127, which adds no form feed.
        GoldenCase{"last_channel.prn", TransmitFrom36, "KLANT", "1994", "21/12/1993"}),
    CaseName);

// Only a value above 0 counts as a frequency: a negative one, or a zero with
// stray fraction bytes, prints nothing.
TEST(PrintedDateText, DayAndMonthRightAlignedWithBlanks) {
  struct {
    int day, month, year;
    const char* text;
  } cases[] = {
      {21, 12, 1993, "21/12/1993"},
      {5, 3, 1994, " 5/ 3/1994"},
      {1, 10, 2026, " 1/10/2026"},
      {31, 1, 1980, "31/ 1/1980"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintedDateText(c.day, c.month, c.year), c.text);
}

TEST(PrintField, WhatEachFieldTakes) {
  struct {
    PrintField field;
    const char* takes;
    const char* refuses;
  } cases[] = {
      {PrintField::Name, "AZ09 .", "az-,/\x84\x8E\x07"},
      {PrintField::Project, "09M", "AL m.\x84"},
  };
  for (const auto& c : cases) {
    for (const char* ch = c.takes; *ch != '\0'; ++ch)
      EXPECT_TRUE(PrintFieldTakes(c.field, static_cast<std::uint8_t>(*ch))) << *ch;
    for (const char* ch = c.refuses; *ch != '\0'; ++ch)
      EXPECT_FALSE(PrintFieldTakes(c.field, static_cast<std::uint8_t>(*ch))) << *ch;
  }
}

TEST(PrintedList, OnlyPositiveValuesArePrinted) {
  ChannelTableRecord table;
  table.TxFreq[3] = -Freq(145.5);
  table.RxFreq[3].bytes = {0x00, 0x12, 0x34, 0x56, 0x78, 0x1A};
  table.TxFreq[4] = -Freq(145.5);
  table.RxFreq[4] = Freq(70.25);
  std::string printed = PrintedList(table, "", "", "21/12/1993");
  std::string empty = Golden("empty_list.prn");
  // Columns 10-12 the number, 21-28 blanks, 41-48 the receive frequency.
  std::string line4 = std::string(11, ' ') + "4" + std::string(28, ' ') + " 70.2500\r\n";
  EXPECT_EQ(printed, empty.substr(0, empty.size() - 3) + line4 + "\f\r\n");
}

}  // namespace
