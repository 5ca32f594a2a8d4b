/*
 * Writes the radio's channel table as CHIRP's CSV and reads rows of such a CSV back into the
 * table, with warnings for what is lost on the way. Writing rounds each frequency to whole hertz
 * and derives Duplex and Offset from the difference. Reading needs a ChirpRowReader made from the
 * header, then Row for each row in turn, then Finish once, which turns what Row gathered into
 * warnings. Sums of frequencies are made on the decimal texts, so that a written channel can come
 * back with the same bytes.
 */
#include "core/exchange/chirp_csv.h"

#include <array>
#include <cstdint>
#include <map>

#include "core/freq/freq_text.h"
#include "core/freq/uint128.h"
#include "core/text/ascii.h"

namespace {

// WriteChirpCsv fills its cells by position in this order, so a column added or moved here needs
// the same change in its list of cells.
const std::array<const char*, 18> ChirpColumns{
    "Location",  "Name",      "Frequency", "Duplex",       "Offset",   "Tone",
    "rToneFreq", "cToneFreq", "DtcsCode",  "DtcsPolarity", "Mode",     "TStep",
    "Skip",      "Comment",   "URCALL",    "RPT1CALL",     "RPT2CALL", "DVCODE"};

// A cell as a column name or a keyword: trimmed, in lower case.
std::string Lower(std::string_view cell) { return text::AsciiLowered(Trimmed(cell)); }

// Where each of CHIRP's columns stands in this file, -1 when absent; every
// other column counts as one the radio does not hold.
struct Columns {
  std::map<std::string, int> index;  // lower-case name
  int Of(const char* name) const {
    const auto it = index.find(Lower(name));
    return it == index.end() ? -1 : it->second;
  }
};

Columns FindColumns(const std::vector<std::string>& header) {
  Columns columns;
  // emplace keeps the first of two columns with the same name. A second Frequency column is then
  // not read, and Row reports it as a column not taken over if it holds anything.
  for (std::size_t i = 0; i < header.size(); ++i) columns.index.emplace(Lower(header[i]), i);
  return columns;
}

// CHIRP writes these for a memory that has none of them set.
bool IsEmptyValue(const std::string& column, std::string_view cell) {
  const std::string value = Lower(cell);
  if (value.empty()) return true;
  std::string number = value;
  for (char& c : number) c = c == ',' ? '.' : c;
  // Compared as numbers, so 88.5, 88,5 and 88.50 all count as not set; likewise 023 and 23 for the
  // code below.
  if (column == "rtonefreq" || column == "ctonefreq") return ParseFreq(number) == ParseFreq("88.5");
  if (column == "dtcscode") return ParseFreq(number) == Real6FromInt(23);
  if (column == "dtcspolarity") return value == "nn";
  if (column == "mode") return value == "fm";
  if (column == "dvcode") return value == "0";
  return false;
}

// A decimal number as a sign and a whole number of 10^-scale units; 0 is
// never negative.
struct Units {
  bool negative = false;
  wide::Uint128 magnitude;
};

Units FromCount(std::int64_t count) {
  const bool negative = count < 0;
  // Negated as an unsigned number, because the lowest 64-bit value has no positive counterpart in
  // its signed type.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  return {negative, magnitude};
}

// A decimal text as a whole number of 10^-scale units, when it fits.
bool ScaledDecimal(std::string_view cell, Units& units, int scale) {
  std::string text(Trimmed(cell));
  for (char& c : text) c = c == ',' ? '.' : c;
  Real6 check;
  // This check carries the scan below, which takes any character other than a point or an e for a
  // digit.
  if (!TryParseReal(text, check)) return false;
  std::size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  wide::Uint128 value = 0;
  int digits = 0;
  int decimals = 0;
  bool point = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    if (value != 0 || text[i] != '0') ++digits;
    // Leading zeros are not counted. This limit, with the one of 36 digits below, keeps the value
    // and the sum of two such values within 128 bits.
    if (digits > 30) return false;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    decimals += point;
  }
  // An exponent moves the point: 1.5e2 gives value 15 with 1 - 2 = -1 decimals, and the loop then
  // multiplies by ten until there are scale decimals. At scale 30 that takes 31 steps and gives
  // 150 * 10^30.
  if (i < text.size()) decimals -= std::stoi(text.substr(i + 1));
  for (; decimals < scale; ++decimals) {
    if (++digits > 36) return false;
    value *= 10;
  }
  // More decimals than the scale holds is a failure, not a rounding, so a result is always exact.
  if (decimals > scale) return false;
  units = {negative && value != 0, value};
  return true;
}

// a + b, or a - b when subtracting.
Units Sum(const Units& a, Units b, bool subtract) {
  // Subtracting is adding with b's sign turned. For 5 - 7 the signs then differ and the larger
  // magnitude gives the sign: -2. Both values must have the same scale.
  if (subtract) b.negative = !b.negative;
  if (a.negative == b.negative) return {a.negative, a.magnitude + b.magnitude};
  if (a.magnitude >= b.magnitude) {
    const wide::Uint128 rest = a.magnitude - b.magnitude;
    return {a.negative && rest != 0, rest};
  }
  return {b.negative, b.magnitude - a.magnitude};
}

std::string UnitsText(const Units& units, int scale) {
  std::string digits;
  wide::Uint128 rest = units.magnitude;
  // Runs at least once, so that zero still gives a digit.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    rest /= 10;
  } while (rest != 0);
  // Pads until one digit stands before the point: 5 at scale 6 becomes 0000005 and then 0.000005.
  if (static_cast<int>(digits.size()) <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  digits.insert(digits.size() - scale, ".");
  return (units.negative ? "-" : "") + digits;
}

// Receive plus or minus the offset as the decimal sum of the two texts, read
// as typing that sum reads; Real6 arithmetic only where the texts are too
// long for that.
Real6 Shifted(std::string_view receive, std::string_view offset, bool up) {
  // With 145.6 and 0.6 downwards the sum is the text 145., which is then parsed once. Subtracting
  // two values that were each rounded to Real6 could end in other bytes. The stripping of zeros
  // stops at the point, so 150 keeps its own zero.
  constexpr int Scale = 30;
  Units a, b;
  if (ScaledDecimal(receive, a, Scale) && ScaledDecimal(offset, b, Scale)) {
    // Without its trailing zeros: the sum as one would type it.
    std::string sum = UnitsText(Sum(a, b, !up), Scale);
    while (sum.back() == '0') sum.pop_back();
    return ParseFreq(sum);
  }
  // The results of ReadFreqCell can be ignored here, since Row has already read both cells without
  // error; an empty offset reads as zero.
  Real6 r, o;
  std::optional<Real6> named;
  ReadFreqCell(receive, r, named);
  ReadFreqCell(offset, o, named);
  return up ? r + o : r - o;
}

std::string JoinNumbers(const std::vector<int>& numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

// A value in whole hertz, rounded; false for what CHIRP cannot hold.
constexpr std::int64_t MaxHertz = 1000000000000;  // 10^6 MHz

bool Hertz(const Real6& value, std::int64_t& hertz) {
  // A zero with its sign set is let through as zero.
  if (value.IsNegative() && !value.IsZero()) return false;
  const std::string exact = ExactDecimal(value);
  const std::size_t point = exact.find('.');
  const std::string whole = exact.substr(0, point);
  if (whole.size() > 6) return false;
  std::string decimals = point == std::string::npos ? "" : exact.substr(point + 1);
  // Six decimals are the hertz and the seventh rounds them, half upwards: 145.3375 becomes 3375000
  // and gives 145337500.
  decimals.resize(7, '0');
  hertz = std::stoll(whole) * 1000000 + std::stoll(decimals.substr(0, 6)) + (decimals[6] >= '5');
  // Tested again after rounding, because 999999.9999995 has six whole digits and still rounds up
  // to the limit.
  return hertz < MaxHertz;
}

std::string MegahertzText(std::int64_t hertz, bool comma) {
  return WithDecimalComma(UnitsText(FromCount(hertz), 6), comma);
}

}  // namespace

bool IsChirpHeader(const std::vector<std::string>& header) {
  const Columns columns = FindColumns(header);
  return columns.Of("Location") >= 0 && columns.Of("Frequency") >= 0;
}

CsvExport WriteChirpCsv(const ChannelTableRecord& table, bool semicolon) {
  const char separator = semicolon ? ';' : ',';
  CsvExport out;
  for (const char* column : ChirpColumns) {
    if (column != ChirpColumns[0]) out.bytes += separator;
    out.bytes += column;
  }
  out.bytes += "\r\n";

  std::vector<int> transmit_only, unheld, rounded;
  for (int n = 0; n < ChannelCount; ++n) {
    const Real6& rx = table.RxFreq[n];
    const Real6& tx = table.TxFreq[n];
    // A zero can have bytes other than all zeros. The CSV has no way to show them, so it comes
    // back as the plain zero and the channel is reported.
    const bool junk_zero =
        (rx.IsZero() && rx.bytes != Real6{}.bytes) || (tx.IsZero() && tx.bytes != Real6{}.bytes);
    if (junk_zero) rounded.push_back(n);
    // A channel with neither frequency is empty and gets no row and no warning for being left out.
    if (rx.IsZero()) {
      if (!tx.IsZero()) transmit_only.push_back(n);
      continue;
    }
    std::int64_t rx_hz, tx_hz = 0;
    if (!Hertz(rx, rx_hz) || (!tx.IsZero() && !Hertz(tx, tx_hz))) {
      unheld.push_back(n);
      continue;
    }
    // The hertz text is parsed back and compared byte for byte. Testing the transmit frequency
    // this way also covers rows with + or -, because Shifted reads receive and offset as the text
    // of their sum.
    const auto exact = [](const Real6& v, std::int64_t hz) {
      return v.IsZero() || ParseFreq(UnitsText(FromCount(hz), 6)).bytes == v.bytes;
    };
    // A channel already listed for its zero is not listed a second time.
    if (!junk_zero && (!exact(rx, rx_hz) || !exact(tx, tx_hz))) rounded.push_back(n);

    std::string duplex, offset = MegahertzText(0, semicolon);
    if (tx.IsZero()) {
      // Has to be tested first: tx_hz is still 0 here, and the comparisons below would take it for
      // a real frequency.
      duplex = "off";
    } else if (tx.bytes == rx.bytes || tx_hz == rx_hz) {
      duplex = "";
    } else if (tx_hz - rx_hz <= 10000000 && rx_hz - tx_hz <= 10000000) {
      // Up to and including 10 MHz apart is a shift: receive 145.600 and transmit 145.000 give -
      // and 0.600000. Beyond that the Offset column holds the transmit frequency itself, under
      // split.
      duplex = tx_hz > rx_hz ? "+" : "-";
      offset = MegahertzText(tx_hz > rx_hz ? tx_hz - rx_hz : rx_hz - tx_hz, semicolon);
    } else {
      duplex = "split";
      offset = MegahertzText(tx_hz, semicolon);
    }
    // 145337500 Hz is a multiple of 6250 but not of 5000 and gets 6.25. A frequency on both grids,
    // or on neither, gets 5.00.
    const char* step = rx_hz % 5000 != 0 && rx_hz % 6250 == 0 ? "6.25" : "5.00";
    const std::vector<std::string> cells{std::to_string(n),
                                         "",
                                         MegahertzText(rx_hz, semicolon),
                                         duplex,
                                         offset,
                                         "",
                                         WithDecimalComma("88.5", semicolon),
                                         WithDecimalComma("88.5", semicolon),
                                         "023",
                                         "NN",
                                         "FM",
                                         WithDecimalComma(step, semicolon),
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         ""};
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i != 0) out.bytes += separator;
      out.bytes += cells[i];
    }
    out.bytes += "\r\n";
  }
  if (!transmit_only.empty()) {
    out.warnings.push_back("kanaal " + JoinNumbers(transmit_only) +
                           ": zenden zonder ontvangen past niet in CHIRP's formaat; weggelaten");
  }
  if (!unheld.empty()) {
    out.warnings.push_back("kanaal " + JoinNumbers(unheld) +
                           ": een negatieve frequentie of een van 10^6 MHz en meer kent CHIRP "
                           "niet; weggelaten");
  }
  if (!rounded.empty()) {
    out.warnings.push_back("kanaal " + JoinNumbers(rounded) +
                           ": komt niet bit voor bit terug: afgerond op 1 Hz, de zes decimalen van "
                           "CHIRP, of een nul met andere bytes dan nullen");
  }
  return out;
}

// The header must have passed IsChirpHeader: Row uses location_ and frequency_ as indexes without
// a test, and a missing column is -1. Duplex and Offset may be missing.
ChirpRowReader::ChirpRowReader(const CsvRow& header) : header_(header.cells) {
  const Columns columns = FindColumns(header_);
  location_ = columns.Of("Location");
  frequency_ = columns.Of("Frequency");
  duplex_ = columns.Of("Duplex");
  offset_ = columns.Of("Offset");
  carried_.assign(header_.size(), false);
}

std::string ChirpRowReader::ColumnName(int c) const { return std::string(Trimmed(header_[c])); }

bool ChirpRowReader::Row(const CsvRow& row, CsvImport& result) {
  // With as many cells as the header, the column indexes found in the header are valid for this
  // row too.
  if (row.cells.size() != header_.size()) {
    result.error = "regel " + std::to_string(row.line) + ": " + std::to_string(row.cells.size()) +
                   " cellen, verwacht " + std::to_string(header_.size()) + " zoals de kop";
    return false;
  }
  int channel;
  if (!ReadChannelCell(row.cells[location_], channel)) {
    result.error = CellPlace(row.line, location_, ColumnName(location_)) + ": " +
                   ShowCell(row.cells[location_]) + " is geen geheel getal";
    return false;
  }
  Real6 rx;
  if (!ReadFreqCellInto(row, frequency_, ColumnName(frequency_), rx, result)) return false;
  const std::string duplex = duplex_ < 0 ? "" : Lower(row.cells[duplex_]);
  // This and the offset are checked before the channel number, so a faulty cell refuses the file
  // even in a row that would be skipped, and a bad offset does so even where Duplex does not use
  // it.
  if (duplex != "" && duplex != "+" && duplex != "-" && duplex != "split" && duplex != "off") {
    result.error = CellPlace(row.line, duplex_, ColumnName(duplex_)) + ": " +
                   ShowCell(row.cells[duplex_]) + " is geen Duplex (leeg, +, -, split of off)";
    return false;
  }
  Real6 offset;
  if (offset_ >= 0 && !ReadFreqCellInto(row, offset_, ColumnName(offset_), offset, result)) {
    return false;
  }
  if (channel >= ChannelCount) {
    // A file of any length is read in little memory: the first few are
    // named, the rest counted.
    if (skipped_.size() < kNamedSkips) skipped_.push_back(channel);
    ++skippedCount_;
    return true;
  }
  if (lineOf_[channel] != 0) {
    result.error = CellPlace(row.line, location_, ColumnName(location_)) + ": kanaal " +
                   std::to_string(channel) + " staat al op regel " +
                   std::to_string(lineOf_[channel]);
    return false;
  }
  lineOf_[channel] = row.line;

  // Without a Duplex the transmit frequency is a copy of the receive one, bit for bit.
  Real6 tx = rx;
  const std::string_view offset_text =
      offset_ < 0 ? std::string_view("0") : std::string_view(row.cells[offset_]);
  // Works on the texts of the cells, not on rx and offset, which are already rounded to Real6.
  if (duplex == "+" || duplex == "-")
    tx = Shifted(row.cells[frequency_], offset_text, duplex == "+");
  if (duplex == "split") tx = offset;
  if (duplex == "off") tx = Real6{};
  result.table.RxFreq[channel] = rx;
  result.table.TxFreq[channel] = tx;

  for (std::size_t c = 0; c < row.cells.size(); ++c) {
    const int used[] = {location_, frequency_, duplex_, offset_};
    bool is_used = false;
    for (int u : used) is_used = is_used || u == static_cast<int>(c);
    const std::string name = Lower(header_[c]);
    // TStep is passed over since the writer fills it in from the frequency. One value that is not
    // CHIRP's default marks the column for the whole file; skipped rows never get here.
    if (!is_used && name != "tstep" && !IsEmptyValue(name, row.cells[c])) carried_[c] = true;
  }
  return true;
}

void ChirpRowReader::Finish(CsvImport& result) const {
  if (skippedCount_ > 0) {
    // With 23 locations skipped, the first 20 are named and the text ends in 3 more.
    std::string named = JoinNumbers(skipped_);
    if (skippedCount_ > skipped_.size())
      named += " en " + std::to_string(skippedCount_ - skipped_.size()) + " meer";
    result.warnings.push_back("Location " + named +
                              " overgeslagen: de radio heeft kanalen 0 tot en met 127");
  }
  std::string unheld;
  for (std::size_t c = 0; c < carried_.size(); ++c) {
    if (carried_[c]) unheld += (unheld.empty() ? "" : ", ") + ColumnName(static_cast<int>(c));
  }
  if (!unheld.empty()) {
    result.warnings.push_back(unheld +
                              ": de radio houdt deze kolommen niet bij; hun waarden zijn niet "
                              "overgenomen");
  }
}
