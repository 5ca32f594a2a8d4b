/*
 * Turns a channel table into CSV text and reads such text back in pieces. Feed passes completed
 * rows to Take until one is refused; the first must be a header and decides whether later rows go
 * to the CHIRP reader or are read here. Both ways fill one shared result, and after a refusal Feed
 * does nothing more. Finish comes last and only once, since it moves the result out.
 */
#include "core/exchange/csv_list.h"

#include <array>
#include <memory>
#include <utility>

#include "core/exchange/chirp_csv.h"
#include "core/text/ascii.h"

namespace {

const std::array<const char*, 3> PlainColumns{"kanaal", "zenden", "ontvangen"};

bool SameName(std::string_view cell, std::string_view name) {
  return text::SameIgnoringCase(Trimmed(cell), name);
}

bool IsPlainHeader(const std::vector<std::string>& header) {
  if (header.size() != PlainColumns.size()) return false;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (!SameName(header[i], PlainColumns[i])) return false;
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
    // Made before the empty test, so that a warning is kept even for a channel that gets no row.
    const std::string tx_text = FreqCellText(tx, n, "zenden", semicolon, out.warnings);
    const std::string rx_text = FreqCellText(rx, n, "ontvangen", semicolon, out.warnings);
    if (tx.IsZero() && rx.IsZero()) continue;
    out.bytes += std::to_string(n) + separator + tx_text + separator + rx_text + "\n";
  }
  return out;
}

CsvListReader::CsvListReader(bool chirpOnly) : chirpOnly_(chirpOnly) {}

CsvListReader::~CsvListReader() = default;

bool CsvListReader::Feed(std::string_view piece, bool atEnd) {
  if (failed_) return false;
  ready_.clear();
  std::string fault;
  const bool rowsRead = rows_.Feed(piece, atEnd, ready_, fault);
  // The rows before a fault come first: the first fault in the file is said.
  for (const CsvRow& row : ready_)
    if ((failed_ = !Take(row))) return false;
  if (!rowsRead) {
    result_.error = fault;
    failed_ = true;
  }
  return !failed_;
}

bool CsvListReader::Take(const CsvRow& row) {
  if (!headerSeen_) {
    headerSeen_ = true;
    if (IsChirpHeader(row.cells)) {
      result_.chirp = true;
      chirp_ = std::make_unique<ChirpRowReader>(row);
      return true;
    }
    if (chirpOnly_) {
      result_.error =
          "regel " + std::to_string(row.line) + ": geen CHIRP-kop (Location,Name,Frequency,...)";
      return false;
    }
    if (IsPlainHeader(row.cells)) return true;
    result_.error = "regel " + std::to_string(row.line) +
                    ": kop kanaal,zenden,ontvangen of een CHIRP-kop (Location,Name,Frequency,...) "
                    "verwacht";
    return false;
  }
  if (chirp_) return chirp_->Row(row, result_);
  // Repeats are refused below, so this counts different channels.
  if (channels_ == ChannelCount) {
    result_.error = "regel " + std::to_string(row.line) +
                    ": nog een regel na alle 128 kanalen; een lijst heeft er niet meer";
    return false;
  }
  if (row.cells.size() != PlainColumns.size()) {
    result_.error = "regel " + std::to_string(row.line) + ": " + std::to_string(row.cells.size()) +
                    " cellen, verwacht 3 (kanaal, zenden, ontvangen)";
    return false;
  }
  int channel;
  if (!ReadChannelCell(row.cells[0], channel) || channel >= ChannelCount) {
    result_.error = CellPlace(row.line, 0, "kanaal") + ": " + ShowCell(row.cells[0]) +
                    " is geen kanaal van 0 tot en met 127";
    return false;
  }
  if (lineOf_[channel] != 0) {
    result_.error = CellPlace(row.line, 0, "kanaal") + ": kanaal " + std::to_string(channel) +
                    " staat al op regel " + std::to_string(lineOf_[channel]);
    return false;
  }
  lineOf_[channel] = row.line;
  ++channels_;
  for (std::size_t c = 1; c <= 2; ++c) {
    // With ";" as separator, the row 5;145,5; puts 145.5 in TxFreq[5] and 0 in RxFreq[5]. A fault
    // in the last cell leaves the one before it stored until Finish clears the table.
    Real6& value = c == 1 ? result_.table.TxFreq[channel] : result_.table.RxFreq[channel];
    if (!ReadFreqCellInto(row, c, PlainColumns[c], value, result_)) return false;
  }
  return true;
}

CsvImport CsvListReader::Finish() {
  // The empty last piece completes a final row without a line end. If that succeeds and no header
  // was seen, no row had a filled cell.
  if (Feed({}, true) && !headerSeen_) {
    result_.error = "leeg bestand: geen kop";
    failed_ = true;
  }
  if (!failed_ && chirp_) chirp_->Finish(result_);
  if (failed_) {
    result_.table = ChannelTableRecord{};
    result_.warnings.clear();
  }
  return std::move(result_);
}

CsvImport ReadCsvList(std::string_view bytes, bool chirpOnly) {
  CsvListReader reader(chirpOnly);
  // The answer needs no test: after a refusal the Feed inside Finish returns false at once and the
  // error stays set.
  reader.Feed(bytes, false);
  return reader.Finish();
}
