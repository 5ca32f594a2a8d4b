// Program-wide settings that the start-up code fixes and the screens read.
#pragma once

#include <string>

// "/O": the test-channel files may be saved over.
extern bool AllowReservedNames;
// "/S": every frequency passes the band check.
extern bool BandCheckOff;
// The start-up date, " 5/ 3/1994"; printed on every page header.
extern std::string DateText;
// The output position of whichever screen runs; each screen sets it first.
extern int ScreenX;
extern int ScreenY;

// The devices the host options name.
extern std::string SerialDeviceName;    // the first serial port
extern std::string PrinterDestination;  // empty: the default printer
// What the printer receives: "auto" (by its kind), "raw" or "pdf".
extern std::string PrinterFormat;

void ResetProgramState();
