/*
 * Shows the list files of the current directory, asks for a name and loads that file into the
 * ChannelTable, then pages through the channels it holds. LoadListScreen runs these steps in
 * order, and an empty name or a refused file ends the screen before the table changes. ScreenX and
 * ScreenY are shared console state, which ShowLoadedList sets again as the origin of its rows.
 */
#include "listfile/load_screen.h"

#include <optional>
#include <string>
#include <vector>

#include "channels/channel_table.h"
#include "console/console.h"
#include "console/program_state.h"
#include "console/toolkit.h"
#include "core/files/dos_names.h"
#include "listfile/list_file.h"

namespace {

constexpr int kNameField = 16;
constexpr int kLinesPerPage = 16;
constexpr std::uint8_t kEsc = 27;

// Waits for a key and leaves it in the buffer, for the main menu to act on.
void WaitForKeyLeftForMenu() {
  SetCursor(CursorHidden);
  SetTextColour(14);
  WaitForKey(NoTimeLimit);
  SetCursor(CursorNormal);
}

void Refuse(const char* message) {
  SetTextColour(12);
  Write(message);
  WaitForKeyLeftForMenu();
}

void PageDone() {
  GoToXY(33, 20);
  Write("Druk een toets");
}

void ShowLoadedList(const std::string& fullName) {
  ClearWindow();
  SetTextColour(10);
  SetWindow(1, 1, 79, 25);
  GoToXY(30, 2);
  Write("Momenteel geladen " + fullName);
  SetWindow(2, 4, 78, 23);
  ScreenX = 16;
  ScreenY = 2;
  SetTextColour(14);
  int lines = 0;
  const Real6 zero{};
  for (int n = 0; n < ChannelCount; ++n) {
    // A channel is skipped only when neither frequency is above zero, so one that only receives
    // still gets its row.
    if (!(TxFreq[n] > zero) && !(RxFreq[n] > zero)) continue;
    ++lines;
    // The rows of a page run from 3 (2 + 1) to 18 (2 + 16), which leaves row 20 free for the
    // prompt.
    GoToXY(ScreenX, ScreenY + lines);
    WriteNumber(n, 3);
    Write(std::string(8, ' '));
    Write(FormatFreq(TxFreq[n]));
    GoToXY(48, ScreenY + lines);
    Write(FormatFreq(RxFreq[n]));
    // The last channel gets here only if it is in use, because the continue above passes over it
    // otherwise.
    if (lines == kLinesPerPage || n == ChannelCount - 1) {
      PageDone();
      const std::uint8_t key = ReadKey();
      ClearWindow();
      ScreenX = 16;
      ScreenY = 2;
      lines = 0;
      if (key == kEsc) return;
    }
  }
  // Ends a page that is not full: with 20 channels in use and the last one empty, 4 rows are still
  // waiting here. After exactly 16 rows lines is 0 and no second prompt follows.
  if (lines != 0) {
    PageDone();
    ReadKey();
  }
}

// The title and the list files of the current directory, four to a row.
void ShowListFiles() {
  const std::optional<std::vector<std::string>> names = ListFileNames();
  SetWindow(1, 1, 79, 25);
  SetTextColour(10);
  GoToXY(30, 2);
  Write("Overzicht van KM3712 files");
  SetWindow(2, 4, 78, 23);
  GoToXY(10, 2);
  if (!names) {
    // An empty overview would say that there are no lists.
    SetTextColour(12);
    Write("Deze map kan niet worden gelezen: geen overzicht.");
    SetTextColour(14);
    return;
  }
  SetTextColour(14);
  for (const std::string& name : *names) {
    Write(name);
    const int blanks = kNameField - static_cast<int>(name.size());
    // A name of 16 characters or more still gets one blank, so that it does not run into the next.
    Write(std::string(blanks < 1 ? 1 : blanks, ' '));
    // From column 10, fields of 16 end at 26, 42, 58 and 74, so the row breaks after the fourth.
    if (WhereX() > 60) {
      WriteLine();
      GoToXY(10, WhereY());
    }
  }
}

}  // namespace

void LoadListScreen() {
  ClearWindow();
  ShowListFiles();
  ScreenX = 5;
  ScreenY = 19;
  GoToXY(ScreenX, ScreenY);
  Write("Voer filenaam in: ");
  const std::string name = ReadLine(40);
  if (name.empty()) return;
  const std::string fullName = (name + ".km3").substr(0, 40);
  UnlistedFolder unlisted;
  if (!ListFileExists(fullName, &unlisted)) {
    // In a folder that cannot be listed only the exact case is found.
    Refuse(unlisted.error != 0
               ? " niet gevonden: map niet leesbaar, hoofdletters tellen. - Druk een toets"
               : " is niet aanwezig. - Druk een toets");
    return;
  }
  if (!ReadListFile(fullName)) {
    Refuse(" is geen geldige lijst. - Druk een toets");
    return;
  }
  // Reached only once the table really holds the file.
  MarkChannelTableKept();
  ShowLoadedList(fullName);
}
