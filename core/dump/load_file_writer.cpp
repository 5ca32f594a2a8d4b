#include "core/dump/load_file_writer.h"

#include <fcntl.h>
#include <srecord/memory.h>
#include <srecord/memory/walker/writer.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/dump/library_streams.h"
#include "core/dump/load_formats.h"

// Not in the library's headers. Some writers put the program's name into a
// comment of the file they write ("Generated automatically by ...").
namespace srecord {
void progname_set(char*);
}  // namespace srecord

const std::vector<std::string_view>& WritableLoadFormats() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list;
    for (const LoadFormat& f : LoadFormats())
      if (f.writer) list.push_back(f.name);
    return list;
  }();
  return names;
}

namespace {

// In the child: the image written into file, then the child's end. A
// writer's fatal error (an address the format cannot hold) ends the child
// through the library, with status 1.
[[noreturn]] void WriteInChild(std::span<const std::uint8_t> image, std::uint32_t base,
                               const LoadFormat& format, OutputInMemory& file) {
  // The library's English goes nowhere: the parent says what failed.
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) dup2(null, STDERR_FILENO);
  static char name[] = "km3712-tool";
  srecord::progname_set(name);
  try {
    srecord::memory memory;
    for (std::size_t i = 0; i < image.size(); ++i)
      memory.set(base + static_cast<std::uint32_t>(i), image[i]);
    if (format.startAddressCloses) memory.set_execution_start_address(0);
    {
      // The writer ends the file with its end record as it is destroyed.
      const srecord::output::pointer output = file.Open(format.writer);
      memory.walk(srecord::memory_walker_writer::create(output));
    }
    _exit(0);
  } catch (...) {
    _exit(1);
  }
}

}  // namespace

// The library ends the process on a writer's fatal error, with no way to
// hand the error back as its readers do; so the writer runs in a child
// process, into the anonymous file both share, and only the parent goes on.
std::optional<std::string> WriteLoadFile(std::span<const std::uint8_t> image, std::uint32_t base,
                                         std::string_view format) {
  const LoadFormat* const f = FindLoadFormat(format);
  if (!f || !f->writer) return std::nullopt;
  OutputInMemory file;
  if (!file.Ok()) return std::nullopt;
  // What the parent has buffered must not be written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) WriteInChild(image, base, *f, file);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return file.Text();
}
