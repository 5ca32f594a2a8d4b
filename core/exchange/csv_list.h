// The channel list as a plain CSV file for spreadsheets: a header
// "kanaal,zenden,ontvangen", then one row per channel that has a frequency,
// in MHz, an empty cell for a direction without one.
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "core/exchange/csv_cells.h"

// Each value with the fewest decimals that ReadCsvList reads back to the
// same bytes; with semicolon, ";" between the cells and a decimal comma.
CsvExport WritePlainCsv(const ChannelTableRecord& table, bool semicolon);

class ChirpRowReader;

// Reads a plain or, by its header, a CHIRP file as its bytes arrive, row by
// row, so that a file of any length takes little memory and the reading
// stops at the first fault. chirpOnly refuses a plain file. Rows in any
// order; channels not listed are empty. A plain file ends with its 128th
// channel: a row after it is refused.
class CsvListReader {
 public:
  explicit CsvListReader(bool chirpOnly);
  ~CsvListReader();
  CsvListReader(const CsvListReader&) = delete;
  CsvListReader& operator=(const CsvListReader&) = delete;

  // The next piece of the file; false once it is refused: no more need be
  // read.
  bool Feed(std::string_view piece, bool atEnd = false);
  // At the end of the file. On a refusal error is set and the table is
  // empty.
  CsvImport Finish();

 private:
  bool Take(const CsvRow& row);

  bool chirpOnly_;
  CsvRowReader rows_;
  std::vector<CsvRow> ready_;
  CsvImport result_;
  bool headerSeen_ = false;
  bool failed_ = false;
  std::unique_ptr<ChirpRowReader> chirp_;
  std::array<int, ChannelCount> lineOf_{};  // 0: not yet seen
  int channels_ = 0;
};

// The whole file at once, as CsvListReader reads it.
CsvImport ReadCsvList(std::string_view bytes, bool chirpOnly);
