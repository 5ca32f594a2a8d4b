/*
 * Lists the choices, then reads keys until the scan code of F1 to F4 arrives and turns it into 1
 * to 4. That number also picks the title, so kDescriptions, kTitles and the key codes have to keep
 * the same order.
 */
#include "progdata/output_menu.h"

#include <cstdint>

#include "console/console.h"
#include "console/toolkit.h"

namespace {

constexpr int kRed = 4;
constexpr int kGreen = 2;
constexpr int kYellow = 14;
constexpr std::uint8_t kF1 = 59;
constexpr std::uint8_t kF4 = 62;

constexpr const char* kDescriptions[] = {
    " = KM3712.HEX aanmaken",
    " = DATAIO 201",
    " = DATAIO series 22",
    " = Terug naar hoofdmenu",
};

constexpr const char* kTitles[] = {"KM3712.HEX aanmaken", "DATAIO 201", "DATAIO series 22"};

}  // namespace

int OutputMenu() {
  SetTextColour(kRed);
  for (int key = 1; key <= 4; ++key) {
    GoToXY(30, 4 + 2 * key);
    Write("F");
    WriteChar(static_cast<std::uint8_t>('0' + key));
  }
  SetTextColour(kGreen);
  for (int key = 1; key <= 4; ++key) {
    GoToXY(32, 4 + 2 * key);
    Write(kDescriptions[key - 1]);
  }
  GoToXY(30, 15);
  Write("Maak uw keuze uit : ");
  SetTextColour(kRed);
  Write("F1 ");
  SetTextColour(kGreen);
  Write("t/m ");
  SetTextColour(kRed);
  Write("F4   ");

  SetTextColour(kYellow);
  SetWindow(2, 4, 78, 23);
  SetCursor(CursorHidden);

  // A blocking read waits as the poll does, without spinning the processor.
  int choice = 0;
  while (choice == 0) {
    std::uint8_t code = ReadKey();
    // A function key comes as 0 and then its scan code; a typed semicolon is 59 too, but as a
    // first byte, and must not count as F1. KeyPressed keeps a lone 0 from blocking in the second
    // read.
    if (code != 0 || !KeyPressed()) continue;
    code = ReadKey();
    // F3 has code 61, which gives 61 - 59 + 1 = 3.
    if (code >= kF1 && code <= kF4) choice = code - kF1 + 1;
  }

  ClearWindow();
  // Choice 4 has no entry in kTitles.
  if (choice <= 3) {
    GoToXY(2, 2);
    WriteLine(kTitles[choice - 1]);
  }
  SetCursor(CursorHidden);
  return choice;
}
