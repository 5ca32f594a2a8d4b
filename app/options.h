// The command line: the two switches, each a whole parameter, and the host
// options, which are long so they clash with nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
  bool allowReservedNames = false;  // "/O" or "/o"
  bool bandCheckOff = false;        // "/S" or "/s"
  std::optional<std::string> serialDevice;
  std::optional<std::string> printer;
  // "auto", "raw" or "pdf"; another word leaves it unset.
  std::optional<std::string> printFormat;
  // A testing aid: the bytes the screen stack may take, so that a test can
  // reach the exit for a screen that cannot be saved.
  std::optional<std::size_t> screenMemory;
  bool help = false;
  bool version = false;
};

// Every other parameter is ignored without a message.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string UsageText();
