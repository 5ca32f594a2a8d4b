// Channel list files on disk, named as DOS names them; the byte format is in
// list_format.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "channels/channel_table.h"
#include "core/files/list_file_access.h"
#include "core/files/list_format.h"
#include "core/files/safe_file.h"
#include "core/freq/real6.h"

// Loads the file into the ChannelTable. The whole file is checked before the
// table is touched, so a refused file leaves the table as it was. True when
// it loaded; channels the file does not reach are then 0.
bool ReadListFile(const std::string& fullName);

// For tests: the check that the screens' saves (F4's list file, F5's
// KM3712.hex) hand to the safe writer. Null in the program.
extern SaveStepCheck ScreenSaveSteps;

// Writes the ChannelTable into the file through SafeFile: the file it
// replaces is never destroyed and keeps its name on disk and its
// permissions; a read-only file or directory is not written. False on any
// failure, with the old file whole and no temporary file left.
bool WriteListFile(const std::string& fullName);
