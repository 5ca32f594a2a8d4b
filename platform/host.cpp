/*
 * Holds the one current host and lets device code wait, or ask about a stop, with or without it.
 * Without a host, a plain poll and the signal flag take its place.
 */
#include "platform/host.h"

#include <poll.h>

#include <cassert>

namespace platform {

namespace {
Host* current = nullptr;
const volatile std::sig_atomic_t* stopFlag = nullptr;
}  // namespace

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

void SetStopFlag(const volatile std::sig_atomic_t* flag) { stopFlag = flag; }

bool StopIsPending() {
  if (current == nullptr) return stopFlag != nullptr && *stopFlag != 0;
  // This wait of no length takes in what has arrived, so that PendingStop can answer for it.
  current->WaitForDevice(-1, 0, 0);
  return current->PendingStop() != StopRequest::None;
}

}  // namespace platform
