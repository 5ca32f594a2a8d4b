// CHIRP's generic CSV: one memory per row, Location as the channel,
// Frequency the receive frequency, Duplex and Offset the transmit one.
// Names, tones and the other columns are not held by the radio.
#pragma once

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

// Fills result from the rows; false with result.error on a refusal.
bool ReadChirp(const CsvCells& cells, CsvImport& result);
