/*
 * Defines the settings with their start values; ResetProgramState repeats the same values, so a
 * change to one must be made in both.
 */
#include "console/program_state.h"

bool AllowReservedNames = false;
bool BandCheckOff = false;
std::string DateText;
int ScreenX = 0;
int ScreenY = 0;
std::string SerialDeviceName = "/dev/ttyS0";
std::string PrinterDestination;
std::string PrinterFormat = "auto";

void ResetProgramState() {
  AllowReservedNames = false;
  BandCheckOff = false;
  DateText.clear();
  ScreenX = 0;
  ScreenY = 0;
  SerialDeviceName = "/dev/ttyS0";
  PrinterDestination.clear();
  PrinterFormat = "auto";
}
