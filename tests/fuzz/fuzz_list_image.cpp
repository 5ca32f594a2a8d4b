// Any list file bytes and any test-channel bytes: the list is refused or
// gives an image whose HEX text reads back, and its findings name only
// frequencies the list holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/files/list_format.h"
#include "core/image/eprom_image.h"
#include "core/image/findings.h"
#include "core/image/hex_stream.h"
#include "hex_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte splits the input into the list and one test-channel file.
  if (size < 1) return 0;
  const std::size_t split = std::min<std::size_t>(size - 1, data[0] * 12u);
  const std::uint8_t* list = data + 1;
  ChannelTableRecord table;
  if (ParseListFile(list, split, table) != ListFileRead::Ok) {
    if (split % 12 == 0 && split <= ListFileBytes) std::abort();
    return 0;
  }
  TestChannelFiles files;
  std::size_t pairs = 0;
  const std::size_t rest = size - 1 - split;
  for (TestChannelFile& file : files) {
    file.read = CheckListLength(rest, ChannelCount, LongerFile::FirstPairs, pairs);
    if (file.read == ListFileRead::Ok) file.pairs = DecodeChannelPairs(list + split, pairs);
  }
  const EpromBuild build = MakeEpromImage(table, files);
  const std::string text = HexFileContents(build.image);
  if (text.size() != 92171u) std::abort();
  for (int k = 0; k < HexRecordCount; k += 97)
    if (text.compare(45 * static_cast<std::size_t>(k), 43, DataRecord(build.image, k)) != 0)
      std::abort();
  for (const Finding& finding : ListFindings(table)) {
    if (finding.channel < 0 || finding.channel >= ChannelCount) std::abort();
    if (table.Direction(finding.receive)[finding.channel].bytes != finding.freq.bytes) std::abort();
  }
  return 0;
}
