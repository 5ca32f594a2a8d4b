#include "platform/process_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace platform {

void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // open gives the lowest free number, which is this one.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
