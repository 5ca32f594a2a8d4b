/*
 * Draws a menu of seven function keys and runs the screen behind the pressed key, over and over
 * until F7. Each pass redraws everything, so a screen that returns does not have to put the menu
 * back. What one screen hands to the next is the shared channel table; nothing is held here.
 */
#include "app/main_menu.h"

#include "channels/entry_screen.h"
#include "console/console.h"
#include "console/program_state.h"
#include "console/toolkit.h"
#include "listfile/load_screen.h"
#include "listfile/save_screen.h"
#include "print/print_screen.h"
#include "progdata/programming_data_screen.h"

namespace {

constexpr const char* kDescriptions[] = {
    " = Nieuwe lijst invoeren", " = Wijzigen bestaande lijst",  " = Laden van frequenties",
    " = Save frequenties",      " = Programmeer info aanmaken", " = Printen van kanalen",
    " = Einde - naar DOS",
};

// Extended scan codes; F1 to F7 are consecutive, so kF1 + 2 is 61, F3.
constexpr int kF1 = 59;
constexpr int kF7 = 65;

// The whole main screen, drawn anew on every pass; it leaves the window and
// colour that a screen started from the menu expects.
void DrawMainScreen() {
  SetWindow(1, 1, 79, 25);
  ClearWindow();
  SetTextColour(2);
  GoToXY(4, 2);
  Write("Tessorim B.V.");
  GoToXY(68, 2);
  Write(DateText);
  DrawFrame(1, 1, 79, 24, "KM3712 - Keuze Menu");

  // DrawFrame has left the window at (2, 4); this one starts two rows higher, so row 6 below is
  // screen row 7.
  SetWindow(2, 2, 78, 23);
  ScreenX = 26;
  ScreenY = 6;
  for (int key = 1; key <= 7; ++key) {
    SetTextColour(4);
    GoToXY(ScreenX, ScreenY);
    Write("F");
    WriteChar(static_cast<std::uint8_t>('0' + key));
    SetTextColour(2);
    GoToXY(ScreenX + 2, ScreenY);
    Write(kDescriptions[key - 1]);
    ScreenY += 2;
  }
  GoToXY(20, 20);
  Write("Maak keuze uit ");
  SetTextColour(4);
  Write("F1 ");
  SetTextColour(2);
  Write("t/m ");
  SetTextColour(4);
  Write("F7   ");

  SetTextColour(14);
  SetWindow(2, 4, 78, 23);
}

}  // namespace

void MainMenu() {
  for (;;) {
    DrawMainScreen();
    SetCursor(CursorHidden);
    std::uint8_t key = ReadKey();
    SetCursor(CursorNormal);
    // A non-zero byte is an ordinary key with no scan code behind it; reading on would swallow the
    // next key.
    if (key != 0) continue;
    switch (ReadKey()) {
      case kF1:
        EntryScreen(true);
        break;
      case kF1 + 1:
        EntryScreen(false);
        break;
      case kF1 + 2:
        LoadListScreen();
        break;
      case kF1 + 3:
        SaveListScreen();
        break;
      case kF1 + 4:
        MakeProgrammingData();
        break;
      case kF1 + 5:
        PrintListScreen();
        break;
      case kF7:
        return;
      default:
        break;
    }
  }
}
