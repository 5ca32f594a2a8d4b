// The former ShortestFreqText, for comparison in tests only.
#pragma once

#include "core/freq/freq_text.h"

ExportText ReferenceShortestFreqText(const Real6& value);
