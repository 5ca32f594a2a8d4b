/*
 * Tells whether a descriptor is the program's own terminal by comparing the kernel's device
 * numbers, first with the standard streams, then with /dev/tty.
 */
#include "platform/own_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>

namespace platform {

namespace {

// The terminal behind a descriptor as the kernel numbers it.
std::optional<unsigned int> TerminalNumber(int fd) {
  unsigned int number = 0;
  if (ioctl(fd, TIOCGDEV, &number) != 0) return std::nullopt;
  return number;
}

}  // namespace

bool IsOwnTerminal(int fd) {
  const std::optional<unsigned int> number = TerminalNumber(fd);
  if (!number) return false;
  // number holds a value here, so a redirected stream, which gives nullopt, cannot match.
  for (int own : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (TerminalNumber(own) == number) return true;
  // Still finds the terminal when all three streams are redirected.
  const int controlling = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (controlling < 0) return false;
  const bool same = TerminalNumber(controlling) == number;
  ::close(controlling);
  return same;
}

}  // namespace platform
