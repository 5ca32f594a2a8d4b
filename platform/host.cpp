#include "platform/host.h"

#include <poll.h>

#include <cassert>

namespace platform {

namespace {
Host* current = nullptr;
}

Host& CurrentHost() {
  assert(current != nullptr);
  return *current;
}

void SetHost(Host* host) { current = host; }

bool WaitForDeviceOrStop(int fd, short events, int timeoutMs) {
  if (current != nullptr) return current->WaitForDevice(fd, events, timeoutMs);
  if (fd < 0) return false;
  struct pollfd device {
    fd, events, 0
  };
  return poll(&device, 1, timeoutMs) > 0;
}

bool StopIsPending() {
  if (current == nullptr) return false;
  current->WaitForDevice(-1, 0, 0);
  return current->PendingStop() != StopRequest::None;
}

}  // namespace platform
