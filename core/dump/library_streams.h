// Bytes in memory as the SRecord library's files. The library opens its
// files by name, except "-", which it takes as standard input or output as
// they stand when the reader or writer is made. So the standard stream
// points at memory while it is made, and back at once. No descriptor, no
// file, no file-size limit; the program has one thread.
#pragma once

#include <srecord/input/file.h>
#include <srecord/output.h>

#include <cstdint>
#include <cstdio>
#include <optional>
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

// What a writer writes, in an anonymous file in memory, which the writer
// opens by its name under /proc as any file it is named: some writers end
// their lines by what they write to (a named file, or "-"). Where /proc is
// not there, the writer gets it as standard output. The writer closes its
// stream as it is destroyed, after its end record; Text() reads the file
// through a descriptor of its own after that.
class OutputInMemory {
 public:
  OutputInMemory();
  ~OutputInMemory();
  OutputInMemory(const OutputInMemory&) = delete;
  OutputInMemory& operator=(const OutputInMemory&) = delete;

  bool Ok() const { return fd_ >= 0; }
  srecord::output::pointer Open(srecord::output::pointer (*create)(const std::string&));
  // None when the file cannot be read back.
  std::optional<std::string> Text() const;

 private:
  int fd_;
};
