/*
 * Reads files into EPROM images or channel lists and reports what goes wrong under the file's
 * name. Both readers load the whole file, at most 16 MB, and pass its bytes to ParseDump, whose
 * error goes out through ReportDumpError. ReadListOrDump tries a dump first and falls back to a
 * list only when no format was named and Binary finds bytes that are not text.
 */
#include "tool/image_input.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/files/list_format.h"
#include "core/text/ascii.h"
#include "tool/messages.h"
#include "tool/tool_inputs.h"

namespace {

// Far more than any HEX text of 32 KB, little enough to hold in memory.
constexpr std::size_t kImageFileLimit = 16u << 20;

DumpRead ParseDump(const std::string& bytes, std::string_view format) {
  return ReadEpromDump({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, format);
}

void ReportDumpError(const std::string& path, const DumpError& error) {
  Report(path, (error.line > 0 ? "regel " + std::to_string(error.line) + ": " : "") + error.reason);
}

// A list holds zero bytes or exponents of 80h and more: never only text.
bool Binary(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < '\t' || b >= 0x7F;
  });
}

}  // namespace

std::string AbsentBytesText(int absent) {
  return std::to_string(absent) + " bytes van het beeld staan niet in het bestand; gelezen als FFh";
}

bool ReadDumpFile(const std::string& path, std::string_view format, EpromDump& dump) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, kImageFileLimit, "een EPROM-beeld")) return false;
  const DumpRead read = ParseDump(bytes, format);
  if (!read.dump) {
    ReportDumpError(path, read.error);
    return false;
  }
  // dump changes only on success, so after false the caller still has what it passed in.
  dump = *read.dump;
  if (!dump.warning.empty()) Report(path, dump.warning);
  return true;
}

bool ReadListOrDump(const std::string& path, std::string_view format, ListOrDump& read,
                    FolderIndex& folders) {
  if (path != "-" && text::EndsWithIgnoringCase(path, ".km3")) {
    // The list is set before the reading, so it has a value after a failure too: look at the
    // result first. A .km3 name returns from here, and format plays no part in it.
    read.list.emplace();
    return ReadListArgument(path, *read.list, folders);
  }
  std::string bytes;
  if (!ReadWholeFile(path, bytes, kImageFileLimit, "een lijst of EPROM-beeld")) return false;
  const DumpRead dump = ParseDump(bytes, format);
  if (dump.dump) {
    // read.list is not cleared on this path, so read must come in with it empty or the caller
    // would take the dump for a list.
    read.dump = *dump.dump;
    if (!read.dump.warning.empty()) Report(path, read.dump.warning);
    return true;
  }
  // A named format makes the dump reader's refusal final. Without one, text gets that same error,
  // since it cannot be a list; an empty file counts as text here.
  if (!format.empty() || !Binary(bytes)) {
    ReportDumpError(path, dump.error);
    return false;
  }
  ChannelTableRecord table;
  if (ParseListFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), table) !=
      ListFileRead::Ok) {
    Report(path, "is geen lijst en geen EPROM-beeld: " + std::to_string(bytes.size()) + " bytes, " +
                     ListSizeProblem(static_cast<long long>(bytes.size())) +
                     " en geen 32768; noem het formaat met --format");
    return false;
  }
  read.list = table;
  return true;
}

ToolOption DumpFormatOption(std::optional<std::string_view>& chosen, const char* help) {
  std::vector<ToolChoice<std::string_view>> choices;
  for (const DumpFormatName& format : DumpFormatNames())
    choices.push_back({format.name, format.name, nullptr, !format.shown});
  return ChoiceOption("format", "FORMAAT", choices, chosen, help, ChoiceRefusal::Format);
}
