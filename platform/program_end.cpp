/*
 * Builds the run-time error line and throws it inside a ProgramEnd.
 */
#include "platform/program_end.h"

#include <cstdio>

namespace platform {

std::string RunErrorText(int code, const std::string& place) {
  char number[8];
  // Pads with zeros to three digits: 5 becomes 005.
  std::snprintf(number, sizeof number, "%03d", code);
  return "Runtime error " + std::string(number) + " at " + place + ".\n";
}

void RunError(int code, const std::string& place) { EndProgram(code, RunErrorText(code, place)); }

}  // namespace platform
