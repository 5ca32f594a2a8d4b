#include "tool/image_input.h"

#include "tool/messages.h"
#include "tool/tool_files.h"

namespace {

// Far more than any HEX text of 32 KB, little enough to hold in memory.
constexpr std::size_t kImageFileLimit = 16u << 20;

}  // namespace

bool ReadImageFile(const std::string& path, ImageFormat format, EpromBytes& image) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, kImageFileLimit)) return false;
  std::string error;
  if (!ReadImageBytes(bytes, format, image, error)) {
    Report(path, error);
    return false;
  }
  return true;
}
