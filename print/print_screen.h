#pragma once

// Binds the printer channel at start-up; it stays open for the whole run.
void OpenPrinterChannel();
void PrintListScreen();
