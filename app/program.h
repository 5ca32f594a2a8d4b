// The whole program, from start-up to its end, on the current host.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

struct ProgramResult {
  int exitCode = 0;
  std::string trailer;  // for the normal screen, after the terminal is restored
  platform::StopRequest cause = platform::StopRequest::None;
  bool keysExhausted = false;  // a test's keys ran out while the program waited
};

// Runs start-up, the main menu and the exit, and shuts the host down.
ProgramResult RunProgram(const std::vector<std::string>& args);
