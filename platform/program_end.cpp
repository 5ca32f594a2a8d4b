#include "platform/program_end.h"

#include <cstdio>

namespace platform {

void RunError(int code, const std::string& place) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", code);
  EndProgram(code, "Runtime error " + std::string(number) + " at " + place + ".\n");
}

}  // namespace platform
