// Stand-ins for the pieces not built yet: a menu key whose screen does not
// exist does nothing. Each line goes when its piece lands.
#include "channels/band_check.h"
#include "channels/entry_screen.h"
#include "link/serial_port.h"
#include "listfile/load_screen.h"
#include "listfile/save_screen.h"
#include "print/print_screen.h"
#include "progdata/programming_data.h"

BandLimitsRecord BandLimits;
void ClearBandLimits() { BandLimits = BandLimitsRecord{}; }
void EntryScreen(bool) {}
void LoadListScreen() {}
void SaveListScreen() {}
void MakeProgrammingData() {}
void OpenPrinterChannel() {}
void PrintListScreen() {}
void InitSerialPort() {}
