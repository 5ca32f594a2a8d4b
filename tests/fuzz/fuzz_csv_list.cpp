// Any bytes as a CSV file: a list, or a refusal that says where; never a
// crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/exchange/csv_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool chirp_only = size > 0 && (data[0] & 1) != 0;
  const CsvImport in = ReadCsvList(bytes, chirp_only);
  if (in.error.empty()) return 0;
  const bool says_where = in.error.rfind("regel ", 0) == 0 ||
                          in.error == "leeg bestand: geen kop" || in.error.rfind("UTF-16", 0) == 0;
  if (!says_where || !in.warnings.empty()) std::abort();
  for (int n = 0; n < ChannelCount; ++n) {
    if (in.table.TxFreq[n].bytes != Real6{}.bytes || in.table.RxFreq[n].bytes != Real6{}.bytes) {
      std::abort();  // a refused file gives nothing
    }
  }
  return 0;
}
