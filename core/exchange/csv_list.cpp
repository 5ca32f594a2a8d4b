#include "core/exchange/csv_list.h"

#include <array>
#include <cctype>

#include "core/exchange/chirp_csv.h"

namespace {

const std::array<const char*, 3> PlainColumns{"kanaal", "zenden", "ontvangen"};

bool SameName(std::string_view cell, std::string_view name) {
  cell = Trimmed(cell);
  if (cell.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(cell[i])) != name[i]) return false;
  }
  return true;
}

bool IsPlainHeader(const std::vector<std::string>& header) {
  if (header.size() != PlainColumns.size()) return false;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (!SameName(header[i], PlainColumns[i])) return false;
  }
  return true;
}

bool ReadPlain(const CsvCells& cells, CsvImport& result) {
  std::array<int, ChannelCount> line_of{};  // 0: not yet seen
  for (std::size_t r = 1; r < cells.rows.size(); ++r) {
    const CsvRow& row = cells.rows[r];
    if (row.cells.size() != PlainColumns.size()) {
      result.error = "regel " + std::to_string(row.line) + ": " + std::to_string(row.cells.size()) +
                     " cellen, verwacht 3 (kanaal, zenden, ontvangen)";
      return false;
    }
    int channel;
    if (!ReadChannelCell(row.cells[0], channel) || channel >= ChannelCount) {
      result.error = CellPlace(row.line, 0, "kanaal") + ": " + ShowCell(row.cells[0]) +
                     " is geen kanaal van 0 tot en met 127";
      return false;
    }
    if (line_of[channel] != 0) {
      result.error = CellPlace(row.line, 0, "kanaal") + ": kanaal " + std::to_string(channel) +
                     " staat al op regel " + std::to_string(line_of[channel]);
      return false;
    }
    line_of[channel] = row.line;
    for (std::size_t c = 1; c <= 2; ++c) {
      Real6& value = c == 1 ? result.table.TxFreq[channel] : result.table.RxFreq[channel];
      if (!ReadFreqCellInto(row, c, PlainColumns[c], value, result)) return false;
    }
  }
  return true;
}

}  // namespace

CsvExport WritePlainCsv(const ChannelTableRecord& table, bool semicolon) {
  const char separator = semicolon ? ';' : ',';
  CsvExport out;
  out.bytes = std::string("kanaal") + separator + "zenden" + separator + "ontvangen\n";
  for (int n = 0; n < ChannelCount; ++n) {
    const Real6& tx = table.TxFreq[n];
    const Real6& rx = table.RxFreq[n];
    const std::string tx_text = FreqCellText(tx, n, "zenden", semicolon, out.warnings);
    const std::string rx_text = FreqCellText(rx, n, "ontvangen", semicolon, out.warnings);
    if (tx.IsZero() && rx.IsZero()) continue;
    out.bytes += std::to_string(n) + separator + tx_text + separator + rx_text + "\n";
  }
  return out;
}

CsvImport ReadCsvList(std::string_view bytes, bool chirpOnly) {
  CsvImport result;
  CsvCells cells;
  if (!SplitCsv(bytes, cells, result.error)) return result;
  const CsvRow& header = cells.rows[0];
  bool ok;
  if (IsChirpHeader(header.cells)) {
    result.chirp = true;
    ok = ReadChirp(cells, result);
  } else if (chirpOnly) {
    result.error =
        "regel " + std::to_string(header.line) + ": geen CHIRP-kop (Location,Name,Frequency,...)";
    ok = false;
  } else if (IsPlainHeader(header.cells)) {
    ok = ReadPlain(cells, result);
  } else {
    result.error = "regel " + std::to_string(header.line) +
                   ": kop kanaal,zenden,ontvangen of een CHIRP-kop (Location,Name,Frequency,...) "
                   "verwacht";
    ok = false;
  }
  if (!ok) {
    result.table = ChannelTableRecord{};
    result.warnings.clear();
  }
  return result;
}
