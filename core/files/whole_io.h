// Whole reads and writes of a descriptor, a call cut short by a signal
// taken up again.
#pragma once

#include <string>
#include <string_view>

// Every byte written; false on an error (errno says which).
bool WriteWhole(int fd, std::string_view bytes);
// Everything from the descriptor's position to its end; false on an error.
bool ReadWhole(int fd, std::string& out);
