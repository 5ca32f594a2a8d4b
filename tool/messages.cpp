#include "tool/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

void Report(std::string_view file, std::string_view text) {
  std::string line(file);
  line += ": ";
  line += text;
  line += '\n';
  Put(stderr, line);
}

int UsageError(const ToolCommand& command, std::string_view text) {
  std::string line = std::string(ToolName) + " " + command.name + ": ";
  line += text;
  line += "\nProbeer '" + std::string(ToolName) + " " + command.name + " --help'.\n";
  Put(stderr, line);
  return ExitNotDone;
}

bool PrintLine(std::string_view text) {
  Put(stdout, text);
  Put(stdout, "\n");
  return !std::ferror(stdout);
}

std::string ErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "bestaat niet";
    case EACCES:
    case EPERM:
      return "geen toegang";
    case EISDIR:
      return "is een map";
    case ENOTDIR:
      return "een deel van de naam is geen map";
    case EROFS:
      return "alleen-lezen bestandssysteem";
    case ENOSPC:
      return "schijf vol";
    case EDQUOT:
      return "schijfquotum bereikt";
    case EFBIG:
      return "bestand te groot";
    case ENAMETOOLONG:
      return "naam te lang";
    case EIO:
      return "invoer-/uitvoerfout";
    default:
      return std::strerror(error);
  }
}
