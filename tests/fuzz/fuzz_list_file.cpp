// Any file bytes: the list file check either loads the channels or refuses
// the file, leaving the table as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "channels/channel_table.h"
#include "listfile/list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string name = "fuzz_list_file_input.km3";
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  std::vector<std::array<Real6, 2>> pairs;
  ListFileRead read = ReadChannelPairs(name, pairs, ChannelCount);
  bool whole = size % 12 == 0 && size <= ListFileBytes;
  if ((read == ListFileRead::Ok) != whole) std::abort();
  if (read == ListFileRead::Ok && pairs.size() != size / 12) std::abort();
  if (read != ListFileRead::Ok && !pairs.empty()) std::abort();
  std::remove(name.c_str());
  return 0;
}
