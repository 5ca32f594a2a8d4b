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
void OpenPrinterChannel() {}
void PrintListScreen() {}
void InitSerialPort() {}

#include "link/programmer.h"
void OpenSerialPort() { throw LinkFailure{LinkStatus::PortUnavailable}; }
void CloseSerialPort() {}
void SendText(std::string_view) { throw LinkFailure{LinkStatus::NoResponse}; }
void StartProgrammer(bool) { throw LinkFailure{LinkStatus::NoResponse}; }

#include "listfile/list_file.h"
std::string FindListFile(const std::string& fullName) { return fullName; }
bool ListFileExists(const std::string&) { return false; }
ListFileRead ReadChannelPairs(const std::string&, std::vector<std::array<Real6, 2>>& pairs,
                              std::size_t) {
  pairs.clear();
  return ListFileRead::Missing;
}
