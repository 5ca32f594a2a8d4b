#include "platform/host.h"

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

}  // namespace platform
