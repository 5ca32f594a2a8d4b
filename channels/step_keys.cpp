#include "channels/step_keys.h"

#include <string>

#include "channels/channel_table.h"
#include "console/console.h"
#include "console/toolkit.h"

namespace {

constexpr std::size_t kLineLength = 126;

// The step size typed on a line: blanks in front skipped, the number runs up
// to the next blank and the rest is dropped. False when there is no number
// on the line, or what stands there is not one.
bool ParseStepSize(const std::string& line, Real6& value) {
  value = Real6{};
  std::size_t start = 0;
  while (start < line.size() && static_cast<unsigned char>(line[start]) <= 32) ++start;
  if (start == line.size()) return false;
  std::size_t end = start;
  while (end < line.size() && static_cast<unsigned char>(line[end]) > 32) ++end;
  return TryParseReal(std::string_view(line).substr(start, end - start), value);
}

// Asks until a number is typed. An empty line and a line that holds no
// number both leave the one-row window blank for the next try.
Real6 AskStepSize() {
  SaveScreen();
  const ConsoleState entryWindow = Console;
  SetWindow(1, 1, 80, 25);
  DrawFrame(30, 10, 50, 14, "Stapgrootte");
  ClearWindow();
  GoToXY(5, 1);
  Real6 stepSize;
  for (;;) {
    const std::string line = ReadLine(kLineLength);
    if (ParseStepSize(line, stepSize)) break;
    ClearWindow();
  }
  RestoreScreen();
  SetWindow(entryWindow.windowLeft, entryWindow.windowTop, entryWindow.windowRight,
            entryWindow.windowBottom);
  SetTextColour(2);
  return stepSize;
}

}  // namespace

void StepFrequency(int channel, StepDirection direction, EntryColumn column, Real6& StepSize) {
  if (StepSize.IsZero()) StepSize = AskStepSize();
  if (channel == 0) return;

  auto& values = column == EntryColumn::Transmit ? TxFreq : RxFreq;
  const Real6& previous = values[channel - 1];
  try {
    const Real6 step = StepSize / Real6FromInt(1000);
    values[channel] = direction == StepDirection::Up ? step + previous : previous - step;
  } catch (const Real6Error&) {
    // Only a value loaded from a file can lie near the largest real; a step
    // past it leaves the cell alone rather than end the program.
  }
}
