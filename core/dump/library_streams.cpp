#include "core/dump/library_streams.h"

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

BytesAsInput::BytesAsInput(std::span<const std::uint8_t> bytes)
    : stream_(fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "r")) {}

BytesAsInput::~BytesAsInput() {
  if (stream_ && !handed_) std::fclose(stream_);
}

srecord::input_file::pointer BytesAsInput::Open(
    srecord::input_file::pointer (*create)(const std::string&)) {
  srecord::input_file::pointer input = MadeOn<srecord::input_file::pointer>(stdin, stream_, create);
  handed_ = true;
  return input;
}
