// Whether a device is the terminal the program runs in: neither the HEX
// stream nor a printout may go onto the program's own screen, nor line
// settings onto the terminal the user types on.
#pragma once

namespace platform {

// The terminal of standard input, output or error, or the controlling one;
// /dev/tty and /dev/console count as the terminal they stand for.
bool IsOwnTerminal(int fd);

}  // namespace platform
