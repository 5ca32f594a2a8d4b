// CHIRP's generic CSV: one memory per row, Location as the channel,
// Frequency the receive frequency, Duplex and Offset the transmit one.
// Names, tones and the other columns are not held by the radio.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/exchange/csv_cells.h"

// A header with CHIRP's Location and Frequency columns, in any case.
bool IsChirpHeader(const std::vector<std::string>& header);

// CHIRP's 18 columns, frequencies with six decimals, CR LF as CHIRP writes
// them. A channel CHIRP cannot hold (transmit without receive, a negative
// frequency) is left out with a warning; so is a value that six decimals do
// not give back.
CsvExport WriteChirpCsv(const ChannelTableRecord& table, bool semicolon);

// CHIRP's rows one at a time, after its header, into result: a file of any
// length in little memory.
class ChirpRowReader {
 public:
  explicit ChirpRowReader(const CsvRow& header);
  // False with result.error on a refusal.
  bool Row(const CsvRow& row, CsvImport& result);
  // The warnings that sum up the rows.
  void Finish(CsvImport& result) const;

 private:
  static constexpr std::size_t kNamedSkips = 20;
  std::string ColumnName(int c) const;

  std::vector<std::string> header_;
  int location_, frequency_, duplex_, offset_;
  std::array<int, ChannelCount> lineOf_{};  // 0: not yet seen
  std::vector<int> skipped_;                // the first locations outside the radio's
  std::size_t skippedCount_ = 0;
  std::vector<bool> carried_;  // columns with values the radio does not hold
};
