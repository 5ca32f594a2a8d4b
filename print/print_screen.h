#pragma once

#include <string>

// At start-up: forgets the printer of an earlier run, so that the first
// printout binds it anew from the options just read.
void OpenPrinterChannel();
void PrintListScreen();

// Reads one field at ScreenX, ScreenY, advancing ScreenX as characters are
// typed: capitals only, the allowed set chosen by the length (8 is the
// project number). Ends on Enter or when the field is full.
void ReadPrintField(int maxLength, std::string& text);
