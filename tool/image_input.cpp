#include "tool/image_input.h"

#include <utility>
#include <vector>

#include "tool/messages.h"
#include "tool/tool_inputs.h"

namespace {

// Far more than any HEX text of 32 KB, little enough to hold in memory.
constexpr std::size_t kImageFileLimit = 16u << 20;

}  // namespace

bool ReadDumpFile(const std::string& path, std::string_view format, EpromDump& dump) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, kImageFileLimit, "een EPROM-beeld")) return false;
  const DumpRead read =
      ReadEpromDump({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, format);
  if (!read.dump) {
    Report(path, (read.error.line > 0 ? "regel " + std::to_string(read.error.line) + ": " : "") +
                     read.error.reason);
    return false;
  }
  dump = *read.dump;
  return true;
}

ToolOption DumpFormatOption(std::optional<std::string_view>& chosen, const char* help) {
  std::vector<ToolChoice<std::string_view>> choices;
  for (const DumpFormatName& format : DumpFormatNames())
    choices.push_back({format.name, format.name, nullptr, !format.shown});
  return ChoiceOption("format", "FORMAAT", choices, chosen, help, ChoiceRefusal::Format);
}
