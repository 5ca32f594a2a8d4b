// The cells of a CSV file as spreadsheets save it: the separator (",", ";"
// or tab) taken from the header line, quoted cells, a UTF-8 byte order mark,
// CR LF, LF or CR line ends. Shared by the plain and the CHIRP format.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/freq/channel_list.h"
#include "core/freq/real6.h"

struct CsvRow {
  int line;  // where the row starts, from 1
  std::vector<std::string> cells;
};

// The longest row a CSV file of a list may have; far more than 128
// channels with every column CHIRP writes.
constexpr std::size_t MaxCsvRowBytes = 65536;

// Cuts a CSV file into rows as its bytes arrive, holding no more than the
// row not yet complete: so a file of any size is read in little memory and
// the reading can stop at the first fault.
class CsvRowReader {
 public:
  // The next piece of the file; atEnd with the last one. The rows now
  // complete go to rows, those of only empty cells left out. False with a
  // message ("regel 3: ...") for a file that is not text, leaves a quote
  // open, or has a row longer than MaxCsvRowBytes.
  bool Feed(std::string_view piece, bool atEnd, std::vector<CsvRow>& rows, std::string& error);

 private:
  std::string pending_;
  std::size_t scanned_ = 0;  // of pending_, without a line end
  bool started_ = false;
  bool separatorKnown_ = false;
  char separator_ = '\0';
  int line_ = 1;
};

// "regel 4, cel 2 (zenden)": where a message points.
std::string CellPlace(int line, std::size_t cell, const std::string& column);

// A cell as a message shows it: quoted, cut after 24 characters, control
// and non-ASCII bytes as "?".
std::string ShowCell(std::string_view cell);

// A cell without its blanks and tabs at both ends.
std::string_view Trimmed(std::string_view cell);

// A frequency cell: empty is 0; otherwise a number as ParseFreq takes it,
// with a decimal point or comma. False for anything else. named is set
// when the text names one six-byte value exactly but reads as another.
bool ReadFreqCell(std::string_view cell, Real6& value, std::optional<Real6>& named);

// value's text for a cell, with a decimal comma when asked.
std::string WithDecimalComma(std::string text, bool comma);

struct CsvExport {
  std::string bytes;
  std::vector<std::string> warnings;  // "kanaal 5 zenden: ..."
};

struct CsvImport {
  ChannelTableRecord table;
  bool chirp = false;                 // the header was CHIRP's
  std::vector<std::string> warnings;  // "regel 4, cel 2 (zenden): ..."
  std::string error;                  // set when the file is refused
};

// The cell text of a value for export (fewest decimals, decimal comma when
// asked); adds a warning when the bytes cannot come back from it.
std::string FreqCellText(const Real6& value, int channel, const char* direction, bool comma,
                         std::vector<std::string>& warnings);

// A channel or location cell: a whole number of at most 9 digits, blanks
// around it allowed.
bool ReadChannelCell(std::string_view cell, int& channel);

// Reads cell c of the row as a frequency; on a text that is not a number
// sets result.error and answers false; a text that does not come back as
// the value it names adds a warning.
bool ReadFreqCellInto(const CsvRow& row, std::size_t c, const std::string& column, Real6& value,
                      CsvImport& result);
