#pragma once

#include <string>

// Binds the printer channel at start-up; it stays open for the whole run.
void OpenPrinterChannel();
void PrintListScreen();

// Reads one field at ScreenX, ScreenY, advancing ScreenX as characters are
// typed: capitals only, the allowed set chosen by the length (8 is the
// project number). Ends on Enter or when the field is full.
void ReadPrintField(int maxLength, std::string& text);
bool PrinterReady();
