// Any bytes as a CSV file: a list, or a refusal that says where; never a
// crash or a hang. Read in pieces, as a pipe delivers it, it gives what the
// whole file gives.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/exchange/csv_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool chirp_only = size > 0 && (data[0] & 1) != 0;
  const CsvImport in = ReadCsvList(bytes, chirp_only);
  CsvListReader reader(chirp_only);
  const std::size_t piece = size > 1 ? 1 + data[1] % 97 : 1;
  for (std::size_t at = 0; at < size; at += piece)
    if (!reader.Feed(bytes.substr(at, piece))) break;
  const CsvImport pieces = reader.Finish();
  if (pieces.error != in.error || pieces.warnings != in.warnings) std::abort();
  for (int n = 0; n < ChannelCount; ++n) {
    if (pieces.table.TxFreq[n].bytes != in.table.TxFreq[n].bytes ||
        pieces.table.RxFreq[n].bytes != in.table.RxFreq[n].bytes)
      std::abort();
  }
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
