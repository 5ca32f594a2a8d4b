// Stand-ins for the pieces not built yet: a menu key whose screen does not
// exist does nothing. Each line goes when its piece lands.
#include "listfile/load_screen.h"
#include "listfile/save_screen.h"
#include "print/print_screen.h"
#include "progdata/programming_data.h"

void LoadListScreen() {}
void SaveListScreen() {}
void OpenPrinterChannel() {}
void PrintListScreen() {}

#include "listfile/list_file.h"
std::string FindListFile(const std::string& fullName) { return fullName; }
bool ListFileExists(const std::string&) { return false; }
ListFileRead ReadChannelPairs(const std::string&, std::vector<std::array<Real6, 2>>& pairs,
                              std::size_t) {
  pairs.clear();
  return ListFileRead::Missing;
}
