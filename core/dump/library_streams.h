// Bytes in memory as the SRecord library's input. The library opens its
// files by name, except "-", which it takes as standard input as it stands
// when the reader is made. So stdin points at the bytes while it is made,
// and back at once. No descriptor, no file, no file-size limit; the
// program has one thread.
#pragma once

#include <srecord/input/file.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

// The reader closes the stream itself once it is handed over.
class BytesAsInput {
 public:
  explicit BytesAsInput(std::span<const std::uint8_t> bytes);
  ~BytesAsInput();
  BytesAsInput(const BytesAsInput&) = delete;
  BytesAsInput& operator=(const BytesAsInput&) = delete;

  bool Ok() const { return stream_ != nullptr; }
  FILE* Stream() const { return stream_; }
  long Position() const { return std::ftell(stream_); }

  srecord::input_file::pointer Open(srecord::input_file::pointer (*create)(const std::string&));

 private:
  FILE* stream_;
  bool handed_ = false;
};
