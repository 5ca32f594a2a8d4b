/*
 * Passes channel lists between the global table and disk, leaving parsing, name lookup and file
 * replacement to the core helpers.
 */
#include "listfile/list_file.h"

#include "core/files/safe_file.h"

SaveStepCheck ScreenSaveSteps = nullptr;

bool ReadListFile(const std::string& fullName) {
  std::vector<std::array<Real6, 2>> pairs;
  if (ReadChannelPairs(fullName, pairs, ChannelCount) != ListFileRead::Ok) return false;
  // Cleared because the file may hold fewer pairs than the table, and the loop overwrites only
  // those it has.
  ClearChannelTable();
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    TxFreq[k] = pairs[k][0];
    RxFreq[k] = pairs[k][1];
  }
  return true;
}

bool WriteListFile(const std::string& fullName) {
  const std::array<std::uint8_t, ListFileBytes> image = ListFileImage(ChannelTable);
  return WriteFileSafely(FindListFile(fullName), image.data(), image.size(), 0666, true,
                         ScreenSaveSteps);
}
