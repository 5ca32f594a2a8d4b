/*
 * Lets the user edit the channel list through a grid of 16 rows that slides over the table.
 * EntryScreen paints the frame and starts a fresh entry state; EditCells then loops until the
 * field editor reports a stop: draw the grid, edit one cell, store or refuse the value, move on.
 * Going forward, the path runs from transmit to receive within a channel and then to the next one.
 */
#include "channels/entry_screen.h"

#include <string>

#include "channels/band_check.h"
#include "channels/channel_table.h"
#include "channels/step_keys.h"
#include "console/console.h"
#include "console/field_editor.h"
#include "console/toolkit.h"

namespace {

constexpr int kGridRows = 16;
constexpr int kFieldWidth = 8;
constexpr int kNumberColumn = 12;  // grid window columns
constexpr int kTxColumn = 35;
constexpr int kRxColumn = 55;

// The state of the open screen; each opening starts afresh.
struct EntryState {
  int TopChannel = 0;
  int GridRow = 0;
  EntryColumn EditColumn = EntryColumn::Transmit;
  Real6 StepSize;  // kHz; 0 until asked
  bool LastAccepted = true;
};

EntryState entry;

// GridRow stays within 0 to 15 and TopChannel is the channel in the first row, so top 5 and row 15
// is channel 20.
int CurrentChannel() { return entry.TopChannel + entry.GridRow; }

void SetGridWindow() { SetWindow(3, 6, 76, 23); }

void DrawGrid() {
  const bool receive = entry.EditColumn == EntryColumn::Receive;
  for (int i = 0; i < kGridRows; ++i) {
    const int channel = entry.TopChannel + i;
    const bool current = i == entry.GridRow;
    // The number of the current channel and the cell being edited are bright; in the receive
    // column the transmit value between them must go dim.
    if (current) HighVideo();
    GoToXY(kNumberColumn, i + 2);
    WriteNumber(channel, 3);
    if (current && receive) LowVideo();
    GoToXY(kTxColumn, i + 2);
    Write(FormatFreq(TxFreq[channel]));
    if (current && receive)
      HighVideo();
    else
      LowVideo();
    GoToXY(kRxColumn, i + 2);
    Write(FormatFreq(RxFreq[channel]));
    LowVideo();
  }
}

void MoveCursorDown() {
  if (CurrentChannel() == ChannelCount - 1) return;
  // On the bottom row the grid slides instead: top 0, row 15 becomes top 1, row 15, from channel
  // 15 to 16.
  if (++entry.GridRow == kGridRows) {
    ++entry.TopChannel;
    entry.GridRow = kGridRows - 1;
  }
}

void MoveCursorUp() {
  if (CurrentChannel() == 0) return;
  if (--entry.GridRow == -1) {
    entry.GridRow = 0;
    --entry.TopChannel;
  }
}

void EditCells() {
  for (;;) {
    DrawGrid();
    const int channel = CurrentChannel();
    const bool receive = entry.EditColumn == EntryColumn::Receive;
    // A reference into the table: an accepted value is in the list at once, a refused one leaves
    // the old value.
    Real6& cell = receive ? RxFreq[channel] : TxFreq[channel];
    std::string text = FormatFreq(cell);
    bool moveForward = false;
    bool stopEntry = false;
    HighVideo();
    EditField(text, moveForward, stopEntry, kFieldWidth, receive ? kRxColumn : kTxColumn,
              entry.GridRow + 2);
    LowVideo();

    // "=" copies the transmit value, in the receive column only; typed in
    // the transmit column it is just a text that is no number.
    if (text == "=" && receive) text = FormatFreq(TxFreq[channel]);
    if (text == "+" || text == "-") {
      StepFrequency(channel, text == "+" ? StepDirection::Up : StepDirection::Down,
                    entry.EditColumn, entry.StepSize);
    } else {
      const Real6 value = ParseFreq(text);
      entry.LastAccepted = CheckBand(value, receive);
      if (entry.LastAccepted) cell = value;
    }

    if (stopEntry) return;  // a refused entry is dropped without the help screen
    if (!entry.LastAccepted) {
      ShowBandHelp();
      continue;
    }
    if (receive) {
      if (moveForward) MoveCursorDown();
      entry.EditColumn = EntryColumn::Transmit;
    } else {
      if (!moveForward) MoveCursorUp();
      entry.EditColumn = EntryColumn::Receive;
    }
  }
}

}  // namespace

void EntryScreen(bool clear) {
  SetWindow(1, 1, 79, 25);
  ClearWindow();
  DrawFrame(1, 1, 79, 24, "Invoer frequenties, End=Stop,ESC=opheffen.");
  SetTextColour(12);
  GoToXY(12, 2);
  Write("Kanaalnummer");
  GoToXY(32, 2);
  Write("Tx-frequentie");
  GoToXY(52, 2);
  Write("Rx-frequentie");
  SetTextColour(2);
  SetGridWindow();
  if (clear) ClearChannelTable();

  // Also sets StepSize to 0, so the first "+" or "-" of each opening asks for a step.
  entry = EntryState{};
  EditCells();

  SetWindow(1, 1, 79, 24);
  ClearWindow();
}
