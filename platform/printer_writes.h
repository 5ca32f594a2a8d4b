// The writes a device or a file printer makes, shared by the two.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes every byte, waiting while the device is busy; false on an error
// (error then says which; ETIMEDOUT when it took nothing for stallMs), or
// when the program is to end (error 0).
bool WriteAllOrStop(int fd, std::string_view bytes, int stallMs, int& error);

// Opened for writing without blocking, never as the controlling terminal.
int OpenForWriting(const std::string& path, int extraFlags);

// "PATH: reason" for a failed system call, or with what the device says;
// the path's control bytes escaped, so that the reason stays one line.
std::string DeviceReason(const std::string& path, int error);
std::string DeviceReason(const std::string& path, const std::string& what);

}  // namespace platform
