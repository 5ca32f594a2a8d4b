/*
 * Lends the library in-memory streams, for reading through fmemopen and for writing through a
 * memfd. MadeOn swaps the global stdin or stdout for the length of one create call. Ok() has to be
 * checked before Open, and Text() gives the full output only after the writer has been destroyed.
 */
#include "core/dump/library_streams.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace {

// Made with the standard stream pointing at `stream`, restored whatever
// happens.
template <class Pointer, class Create>
Pointer MadeOn(FILE*& standard, FILE* stream, Create create) {
  FILE* const saved = standard;
  standard = stream;
  try {
    Pointer made = create("-");
    standard = saved;
    return made;
  } catch (...) {
    standard = saved;
    throw;
  }
}

}  // namespace

// The stream reads the caller's bytes in place, so they must outlive it; mode "r" means the
// const_cast leads to no write.
BytesAsInput::BytesAsInput(std::span<const std::uint8_t> bytes)
    : stream_(fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "r")) {}

BytesAsInput::~BytesAsInput() {
  if (stream_ && !handed_) std::fclose(stream_);
}

srecord::input_file::pointer BytesAsInput::Open(
    srecord::input_file::pointer (*create)(const std::string&)) {
  srecord::input_file::pointer input = MadeOn<srecord::input_file::pointer>(stdin, stream_, create);
  // Set only once create has returned: if it throws, the destructor still closes the stream.
  handed_ = true;
  return input;
}

OutputInMemory::OutputInMemory() : fd_(memfd_create("load-file", MFD_CLOEXEC)) {}

OutputInMemory::~OutputInMemory() {
  if (fd_ >= 0) close(fd_);
}

srecord::output::pointer OutputInMemory::Open(
    srecord::output::pointer (*create)(const std::string&)) {
  const std::string name = "/proc/self/fd/" + std::to_string(fd_);
  if (access(name.c_str(), W_OK) == 0) return create(name);
  // The writer closes the stream it gets, so it gets a duplicate and fd_ stays open for Text().
  const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  FILE* const stream = fd < 0 ? nullptr : fdopen(fd, "w");
  if (!stream) {
    if (fd >= 0) close(fd);
    throw std::bad_alloc();
  }
  try {
    return MadeOn<srecord::output::pointer>(stdout, stream, create);
  } catch (...) {
    std::fclose(stream);
    throw;
  }
}

std::optional<std::string> OutputInMemory::Text() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    // pread takes its own offset, so the position the writer left behind does not matter.
    const ssize_t got =
        pread(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return text;
}
