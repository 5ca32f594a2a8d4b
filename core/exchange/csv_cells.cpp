#include "core/exchange/csv_cells.h"

#include <algorithm>
#include <array>

#include "core/freq/freq_text.h"

namespace {

bool IsControl(unsigned char c) {
  return (c < 32 && c != '\t' && c != '\r' && c != '\n') || c == 127;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The separator that occurs most often outside quotes in the first line
// that is not empty; complete is false while that line has no end yet.
char HeaderSeparator(std::string_view bytes, bool& complete) {
  const std::array<char, 3> candidates{',', ';', '\t'};
  std::array<int, 3> counts{};
  bool quoted = false;
  complete = false;
  const std::size_t first = bytes.find_first_not_of("\r\n");
  if (first == std::string_view::npos) return '\0';
  for (char c : bytes.substr(first)) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') {
      complete = true;
      break;
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) counts[i] += c == candidates[i];
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  return *most == 0 ? '\0' : candidates[most - counts.begin()];
}

// UTF-16 text of the Latin alphabet has a zero byte beside every other
// byte: in the even places (big-endian) or the odd ones (little-endian),
// and none in the others.
bool LooksLikeUtf16(std::string_view bytes) {
  const std::size_t n = std::min<std::size_t>(bytes.size() & ~std::size_t{1}, 512);
  if (n < 4) return false;
  std::size_t zeros[2] = {0, 0};
  for (std::size_t i = 0; i < n; ++i) zeros[i & 1] += bytes[i] == '\0';
  const std::size_t half = n / 2;
  return (zeros[0] == 0 && zeros[1] * 5 >= half * 4) || (zeros[1] == 0 && zeros[0] * 5 >= half * 4);
}

bool AllEmpty(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(),
                     [](const std::string& c) { return Trimmed(c).empty(); });
}

}  // namespace

std::string_view Trimmed(std::string_view cell) {
  while (!cell.empty() && IsBlank(cell.front())) cell.remove_prefix(1);
  while (!cell.empty() && IsBlank(cell.back())) cell.remove_suffix(1);
  return cell;
}

std::string CellPlace(int line, std::size_t cell, const std::string& column) {
  std::string place = "regel " + std::to_string(line) + ", cel " + std::to_string(cell + 1);
  if (!column.empty()) place += " (" + column + ")";
  return place;
}

std::string ShowCell(std::string_view cell) {
  std::string shown = "\"";
  for (std::size_t i = 0; i < cell.size() && i < 24; ++i) {
    const unsigned char c = static_cast<unsigned char>(cell[i]);
    shown += c < 32 || c >= 127 ? '?' : static_cast<char>(c);
  }
  if (cell.size() > 24) shown += "...";
  return shown + "\"";
}

namespace {

enum class RowParse { Row, NeedMore, Error };

// One row from bytes[i]: its cells, up to and with its line end. NeedMore
// when the bytes end before the row does and more may come.
RowParse ParseRow(std::string_view bytes, std::size_t& i, int& line, char separator, bool atEnd,
                  CsvRow& row, std::string& error) {
  row = CsvRow{line, {}};
  std::string cell;
  for (;;) {
    // One cell: quoted, or everything up to the separator or line end.
    std::size_t start = i;
    while (start < bytes.size() && bytes[start] == ' ') ++start;
    if (start < bytes.size() && bytes[start] == '"') {
      const int quote_line = line;
      i = start + 1;
      for (;;) {
        if (i >= bytes.size()) {
          if (!atEnd) return RowParse::NeedMore;
          error = "regel " + std::to_string(quote_line) + ": aanhalingsteken niet gesloten";
          return RowParse::Error;
        }
        if (bytes[i] == '"') {
          if (i + 1 >= bytes.size() && !atEnd) return RowParse::NeedMore;
          if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (bytes[i] == '\n') ++line;
        cell += bytes[i++];
      }
      while (i < bytes.size() && IsBlank(bytes[i]) && bytes[i] != separator) ++i;
      if (i < bytes.size() && (separator == '\0' || bytes[i] != separator) && bytes[i] != '\r' &&
          bytes[i] != '\n') {
        error = CellPlace(line, row.cells.size(), "") + ": tekst na het sluitende aanhalingsteken";
        return RowParse::Error;
      }
    } else {
      // Without a separator (a header of one column) a zero byte is no end.
      while (i < bytes.size() && (separator == '\0' || bytes[i] != separator) && bytes[i] != '\r' &&
             bytes[i] != '\n') {
        cell += bytes[i++];
      }
    }
    if (i >= bytes.size() && !atEnd) return RowParse::NeedMore;
    row.cells.push_back(std::move(cell));
    cell.clear();
    if (i < bytes.size() && bytes[i] == separator && separator != '\0') {
      ++i;
      continue;
    }
    // A line end: CR LF, LF or CR alone; or the end of the file.
    if (i < bytes.size() && bytes[i] == '\r') {
      if (i + 1 >= bytes.size() && !atEnd) return RowParse::NeedMore;
      ++i;
    }
    if (i < bytes.size() && bytes[i] == '\n') ++i;
    ++line;
    return RowParse::Row;
  }
}

// The first byte of text that is no text, with the line it is on.
bool NoText(std::string_view bytes, int line, std::string& error) {
  for (char c : bytes) {
    if (IsControl(static_cast<unsigned char>(c))) {
      error = "regel " + std::to_string(line) + ": geen tekstbestand (teken " +
              std::to_string(static_cast<unsigned char>(c)) + ")";
      return true;
    }
    line += c == '\n';
  }
  return false;
}

// A row longer than any list has; bytes that are no text said first.
// Returns true (the row is refused).
bool TooLong(std::string_view bytes, int line, std::string& error) {
  if (!NoText(bytes, line, error))
    error = "regel " + std::to_string(line) + ": langer dan " + std::to_string(MaxCsvRowBytes) +
            " tekens; zo'n regel heeft geen lijst";
  return true;
}

}  // namespace

bool CsvRowReader::Feed(std::string_view piece, bool atEnd, std::vector<CsvRow>& rows,
                        std::string& error) {
  pending_.append(piece);
  if (!started_) {
    // What the file is, from its first bytes.
    if (!atEnd && pending_.size() < 512) return true;
    const std::string_view start = pending_;
    if ((start.size() >= 2 && ((start[0] == '\xFF' && start[1] == '\xFE') ||
                               (start[0] == '\xFE' && start[1] == '\xFF'))) ||
        LooksLikeUtf16(start)) {
      error = "UTF-16-tekst; sla het bestand op als CSV in UTF-8";
      return false;
    }
    if (start.substr(0, 3) == "\xEF\xBB\xBF") pending_.erase(0, 3);
    started_ = true;
  }
  // A row ends at a line end: until one comes, the part already looked at
  // is not parsed again (a long row arriving in small pieces).
  if (!atEnd &&
      pending_.find_first_of("\r\n", scanned_ > 0 ? scanned_ - 1 : 0) == std::string::npos) {
    scanned_ = pending_.size();
    return pending_.size() <= MaxCsvRowBytes || !TooLong(pending_, line_, error);
  }
  std::size_t i = 0;
  while (i < pending_.size()) {
    const std::string_view bytes = pending_;
    if (!separatorKnown_) {
      bool complete = false;
      separator_ = HeaderSeparator(bytes.substr(i), complete);
      if (!complete && !atEnd) break;
      separatorKnown_ = true;
    }
    const std::size_t start = i;
    const int startLine = line_;
    CsvRow row;
    const RowParse parsed = ParseRow(bytes, i, line_, separator_, atEnd, row, error);
    if (parsed == RowParse::NeedMore || (parsed == RowParse::Row && i == start)) {
      i = start;
      line_ = startLine;
      break;
    }
    const std::string failed = error;
    // Up to the fault, the byte where it stands included.
    const std::size_t end = parsed == RowParse::Error ? std::min(i + 1, bytes.size()) : i;
    if (NoText(bytes.substr(start, end - start), startLine, error)) return false;
    if (parsed == RowParse::Error) {
      error = failed;
      return false;
    }
    if (i - start > MaxCsvRowBytes) return !TooLong({}, startLine, error);
    if (!AllEmpty(row.cells)) rows.push_back(std::move(row));
  }
  pending_.erase(0, i);
  scanned_ = pending_.size();
  return pending_.size() <= MaxCsvRowBytes || !TooLong(pending_, line_, error);
}

bool ReadFreqCell(std::string_view cell, Real6& value, std::optional<Real6>& named) {
  value = Real6{};
  named.reset();
  std::string text(Trimmed(cell));
  if (text.empty()) return true;
  std::replace(text.begin(), text.end(), ',', '.');
  if (!TryParseReal(text, value)) return false;
  Real6 other;
  if (NamesOtherReal6(text, other)) named = other;
  return true;
}

std::string WithDecimalComma(std::string text, bool comma) {
  if (comma) std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

namespace {

// "00 12 34 56 78 9A", byte 0 first.
std::string HexBytes(const Real6& value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : value.bytes) {
    if (!text.empty()) text += ' ';
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

}  // namespace

std::string FreqCellText(const Real6& value, int channel, const char* direction, bool comma,
                         std::vector<std::string>& warnings) {
  const ExportText text = ShortestFreqText(value);
  if (!text.exact) {
    const std::string where = "kanaal " + std::to_string(channel) + " " + direction + ": ";
    if (value.IsZero()) {
      warnings.push_back(where + "een nul met de bytes " + HexBytes(value) +
                         " wordt een lege cel, die als zes nulbytes terugkomt");
    } else {
      warnings.push_back(where + "geen tekst leest terug als de bytes " + HexBytes(value) +
                         "; de exacte waarde is geschreven en komt terug als " +
                         HexBytes(ParseFreq(text.text)));
    }
  }
  return WithDecimalComma(text.text, comma);
}

bool ReadChannelCell(std::string_view cell, int& channel) {
  cell = Trimmed(cell);
  if (cell.empty() || cell.size() > 9) return false;
  channel = 0;
  for (char c : cell) {
    if (c < '0' || c > '9') return false;
    channel = channel * 10 + (c - '0');
  }
  return true;
}

bool ReadFreqCellInto(const CsvRow& row, std::size_t c, const std::string& column, Real6& value,
                      CsvImport& result) {
  std::optional<Real6> named;
  if (!ReadFreqCell(row.cells[c], value, named)) {
    result.error =
        CellPlace(row.line, c, column) + ": " + ShowCell(row.cells[c]) + " is geen getal";
    return false;
  }
  if (named) {
    result.warnings.push_back(
        CellPlace(row.line, c, column) + ": " + ShowCell(row.cells[c]) + " is precies de bytes " +
        HexBytes(*named) + ", maar komt niet bit voor bit terug: gelezen als " + HexBytes(value));
  }
  return true;
}
