/*
 * Asks for a name and writes the ChannelTable to that name in upper case with .km3 added, after a
 * J/N question when the file exists. An empty name, a name with a dot, a reserved name or the
 * answer N ends the screen with nothing written. The table is marked as kept only after
 * WriteListFile has succeeded.
 */
#include "listfile/save_screen.h"

#include <string>

#include "channels/channel_table.h"
#include "console/console.h"
#include "console/program_state.h"
#include "console/toolkit.h"
#include "core/files/dos_names.h"
#include "core/image/eprom_image.h"
#include "core/text/ascii.h"
#include "listfile/list_file.h"

namespace {

// J or N, both cases; any other key is ignored, an extended one whole.
bool OverwriteAnswered() {
  for (;;) {
    const auto key = static_cast<std::uint8_t>(text::AsciiUpper(static_cast<char>(ReadKey())));
    if (key == 0) {
      // Drops the scan code after the 0; a scan code of 74 would otherwise pass for the letter J.
      ReadKey();
      continue;
    }
    if (key == 'J') return true;
    if (key == 'N') return false;
  }
}

void ReportWriteFailure(int row, const std::string& fullName) {
  GoToXY(1, row);
  ClearToEndOfLine();
  SetTextColour(12);
  Write("File " + fullName + " kan niet worden geschreven. - Druk een toets");
  SetCursor(CursorHidden);
  SetTextColour(14);
  // Takes both bytes of an extended key, so that its scan code is not left for the next key read.
  if (ReadKey() == 0) ReadKey();
  SetCursor(CursorNormal);
}

}  // namespace

void SaveListScreen() {
  ClearWindow();
  SetTextColour(10);
  SetWindow(1, 1, 79, 25);
  GoToXY(24, 2);
  Write("Submenu - save in filename ");
  SetWindow(2, 4, 78, 23);
  SetTextColour(14);
  ScreenX = 10;
  ScreenY = 5;
  GoToXY(ScreenX, ScreenY);
  Write("Voer filenaam in : ");
  std::string name = ReadLine(40);
  if (name.find('.') != std::string::npos || name.empty()) return;
  for (char& c : name) c = text::AsciiUpper(c);

  const std::string fullName = (name + ".km3").substr(0, 40);
  if (IsTestChannelFileName(fullName) && !AllowReservedNames) {
    GoToXY(2, WhereY() + 2);
    Write("Gebruik van " + name + " is niet toegestaan.");
    Delay(2000);
    return;
  }

  // Noted before the overwrite question moves the cursor, so that a failure is reported on this
  // row with or without that question.
  const int belowInput = WhereY();
  if (ListFileExists(fullName)) {
    Write("File " + fullName + " bestaat al.");
    WriteLine();
    Write("Overschrijven (J/N) : ");
    if (!OverwriteAnswered()) return;
  }
  if (!WriteListFile(fullName)) {
    ReportWriteFailure(belowInput, fullName);
    return;
  }
  MarkChannelTableKept();
}
