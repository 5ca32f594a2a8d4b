/*
 * Answers --help and --version before any terminal host exists; otherwise makes that host, runs
 * the program on it and returns its exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/program.h"
#include "km3712_version.h"
#include "platform/host.h"
#include "platform/process_setup.h"
#include "platform/terminal_host.h"

int main(int argc, char** argv) {
  platform::PrepareProcess();
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine line = ParseCommandLine(args);
  if (line.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("km3712 %s\n", KM3712_VERSION);
    return 0;
  }
  auto host = platform::MakeTerminalHost();
  if (!host) return 1;  // the host has said why on stderr
  platform::SetHost(host.get());
  ProgramResult result = RunProgram(args);
  // RunProgram has shut the host down by now, so this text lands on the normal screen.
  std::fputs(result.trailer.c_str(),
             result.exitCode == 0 || result.exitCode == 255 ? stdout : stderr);
  return result.exitCode;
}
