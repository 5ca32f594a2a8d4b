/*
 * Builds the tool's messages and writes them: faults and remarks to standard error, results to
 * standard output. Report and UsageError put their whole text together before Put writes it.
 * PrintLine only returns that a write failed; FlushStandardOutput also names the failure, through
 * ReportOutputFailure, which uses outputFailureSaid to say it once.
 */
#include "tool/messages.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/image/eprom_image.h"
#include "core/image/findings.h"
#include "core/text/ascii.h"

namespace {

// Written by length, since a string_view need not end in a zero byte.
void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

bool outputFailureSaid = false;

}  // namespace

std::string MessageName(std::string_view path) {
  if (path == "-") return StandardInputName;
  return text::ControlEscaped(path);
}

void Report(std::string_view file, std::string_view text) {
  std::string line = MessageName(file);
  line += ": ";
  line += text;
  line += '\n';
  Put(stderr, line);
}

// Only 1 takes the singular: 0 gives "0 zendkanalen".
std::string CountText(long long n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string ChannelFreqText(int channel, bool receive, const Real6& freq) {
  return "kanaal " + std::to_string(channel) + " " + DirectionName(receive) + " " + FreqText(freq) +
         " MHz: ";
}

int UsageError(const ToolCommand& command, std::string_view text) {
  std::string line = std::string(ToolName) + " " + command.name + ": ";
  line += text;
  line += "\nProbeer '" + std::string(ToolName) + " " + command.name + " --help'.\n";
  Put(stderr, line);
  return ExitNotDone;
}

int ReportOutputFailure(int error) {
  if (!outputFailureSaid)
    Report(StandardOutputName, "kan niet worden geschreven: " + ErrorText(error));
  outputFailureSaid = true;
  return ExitNotDone;
}

bool FlushStandardOutput() {
  // The flush can succeed after an earlier write has failed; ferror still remembers that one.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  ReportOutputFailure(errno);
  return false;
}

bool PrintLine(std::string_view text) {
  Put(stdout, text);
  Put(stdout, "\n");
  return !std::ferror(stdout);
}

std::string SlotHex(const std::uint8_t* slot) {
  std::string text;
  for (int k = 0; k < SlotBytes; ++k) {
    // Room for a space, two digits and the closing zero: the first byte 08h gives "08", a later
    // 06h gives " 06".
    char byte[4];
    std::snprintf(byte, sizeof byte, "%s%02X", k ? " " : "", slot[k]);
    text += byte;
  }
  return text;
}
