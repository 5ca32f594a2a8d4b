// The printed channel list as bytes: a ten-line header on every page, one
// line per channel that has a frequency, at most 46 of them a page, form
// feeds between pages. Lines end in CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/freq/channel_list.h"

// The two fields of F6's dialogue, whose text the header shows.
enum class PrintField { Name, Project };

// The longest customer name and project number the header takes, as F6's
// fields hold them.
inline constexpr int PrintedNameLength = 35;
inline constexpr int PrintedProjectLength = 8;
inline constexpr int PrintFieldLength(PrintField field) {
  return field == PrintField::Name ? PrintedNameLength : PrintedProjectLength;
}

// Whether F6's field takes a character, once a-z are made capitals as the
// field makes them: the name A-Z, digits, blank and full stop; the project
// number digits and M.
bool PrintFieldTakes(PrintField field, std::uint8_t ch);

// The most lines a page holds: the header and 46 channel lines.
inline constexpr int PrintedPageLines = 56;

// A date as the page header (and the title bar) shows it: " 5/ 3/1994",
// at most 40 characters, as the program's date text holds.
std::string PrintedDateText(int day, int month, int year);

// Every byte of one printout of the table, up to and including the final
// form feed and line end.
std::string PrintedList(const ChannelTableRecord& table, std::string_view customerName,
                        std::string_view projectNumber, std::string_view dateText);
