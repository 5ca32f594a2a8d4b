// Every way the program ends unwinds to main as a ProgramEnd, so that the
// terminal is restored in one place and tests can run the whole program.
#pragma once

#include <string>
#include <utility>

#include "platform/host.h"

namespace platform {

struct ProgramEnd {
  int code;             // the exit code
  std::string trailer;  // written on the normal screen once the terminal is restored
  StopRequest cause = StopRequest::None;  // set when a signal or hang-up ended it
};

// The headless host throws this when a test's keys run out while the program
// waits for one: the test then reads the screen as it stood.
struct KeysExhausted {};

[[noreturn]] inline void EndProgram(int code, std::string trailer = {}) {
  throw ProgramEnd{code, std::move(trailer), StopRequest::None};
}

// The run-time error exit: "Runtime error NNN at PLACE." and exit code NNN.
[[noreturn]] void RunError(int code, const std::string& place);
std::string RunErrorText(int code, const std::string& place);

}  // namespace platform
