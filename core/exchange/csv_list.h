// The channel list as a plain CSV file for spreadsheets: a header
// "kanaal,zenden,ontvangen", then one row per channel that has a frequency,
// in MHz, an empty cell for a direction without one.
#pragma once

#include <string_view>

#include "core/exchange/csv_cells.h"

// Each value with the fewest decimals that ReadCsvList reads back to the
// same bytes; with semicolon, ";" between the cells and a decimal comma.
CsvExport WritePlainCsv(const ChannelTableRecord& table, bool semicolon);

// Reads a plain or, by its header, a CHIRP file; chirpOnly refuses a plain
// one. Rows in any order; channels not listed are empty. On a refusal error
// is set and the table is empty.
CsvImport ReadCsvList(std::string_view bytes, bool chirpOnly);
