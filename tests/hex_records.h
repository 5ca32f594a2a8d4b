// A data record of an image as a string, for tests to compare with what the
// programs write; the programs put records straight into their buffers.
#pragma once

#include <string>

#include "core/image/hex_stream.h"

inline std::string DataRecord(const EpromBytes& image, int k) {
  char record[DataRecordLength];
  PutDataRecord(image, k, record);
  return std::string(record, sizeof record);
}
