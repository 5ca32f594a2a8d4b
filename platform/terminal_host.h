// The host of the real program: the terminal it runs in, through ncursesw.
// Video is drawn at every wait; keys are turned into DOS key bytes; Ctrl+C,
// SIGINT, SIGTERM, SIGHUP and a lost terminal become stop requests.
#pragma once

#include <memory>

#include "platform/host.h"

namespace platform {

// Takes over the terminal. nullptr when no terminal can be opened; the
// reason has been written to stderr.
std::unique_ptr<Host> MakeTerminalHost();

}  // namespace platform
