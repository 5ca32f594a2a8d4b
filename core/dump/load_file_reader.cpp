#include "core/dump/load_file_reader.h"

#include <fcntl.h>
#include <srecord/input/file/aomf.h>
#include <srecord/input/file/ascii_hex.h>
#include <srecord/input/file/atmel_generic.h>
#include <srecord/input/file/brecord.h>
#include <srecord/input/file/cosmac.h>
#include <srecord/input/file/dec_binary.h>
#include <srecord/input/file/emon52.h>
#include <srecord/input/file/fairchild.h>
#include <srecord/input/file/fastload.h>
#include <srecord/input/file/formatted_binary.h>
#include <srecord/input/file/four_packed_code.h>
#include <srecord/input/file/intel.h>
#include <srecord/input/file/mif.h>
#include <srecord/input/file/mos_tech.h>
#include <srecord/input/file/msbin.h>
#include <srecord/input/file/needham.h>
#include <srecord/input/file/os65v.h>
#include <srecord/input/file/ppb.h>
#include <srecord/input/file/ppx.h>
#include <srecord/input/file/signetics.h>
#include <srecord/input/file/spasm.h>
#include <srecord/input/file/spectrum.h>
#include <srecord/input/file/stewie.h>
#include <srecord/input/file/tektronix.h>
#include <srecord/input/file/tektronix_extended.h>
#include <srecord/input/file/ti_tagged.h>
#include <srecord/input/file/ti_tagged_16.h>
#include <srecord/input/file/ti_txt.h>
#include <srecord/input/file/trs80.h>
#include <srecord/input/file/vmem.h>
#include <srecord/input/file/wilson.h>
#include <srecord/quit.h>
#include <srecord/record.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

// Debian's package of the library holds the Motorola reader but not its
// header; this is the one member of it that is called here.
namespace srecord {
class input_file_motorola : public input_file {
 public:
  static pointer create(const std::string& file_name);
};
}  // namespace srecord

namespace {

using Create = srecord::input_file::pointer (*)(const std::string&);

struct Format {
  std::string_view name;
  Create create;
};

srecord::input_file::pointer CreateAtmelGeneric(const std::string& name) {
  return srecord::input_file_atmel_generic::create_be(name);
}
srecord::input_file::pointer CreateSpasm(const std::string& name) {
  return srecord::input_file_spasm::create_be(name);
}

const Format kFormats[] = {
    {"intel", srecord::input_file_intel::create},
    {"motorola", srecord::input_file_motorola::create},
    {"aomf", srecord::input_file_aomf::create},
    {"ascii-hex", srecord::input_file_ascii_hex::create},
    {"atmel-generic", CreateAtmelGeneric},
    {"brecord", srecord::input_file_brecord::create},
    {"cosmac", srecord::input_file_cosmac::create},
    {"dec-binary", srecord::input_file_dec_binary::create},
    {"emon52", srecord::input_file_emon52::create},
    {"fairchild", srecord::input_file_fairchild::create},
    {"fastload", srecord::input_file_fastload::create},
    {"formatted-binary", srecord::input_file_formatted_binary::create},
    {"four-packed-code", srecord::input_file_four_packed_code::create},
    {"mif", srecord::input_file_mif::create},
    {"mos-tech", srecord::input_file_mos_tech::create},
    {"msbin", srecord::input_file_msbin::create},
    {"needham", srecord::input_file_needham::create},
    {"os65v", srecord::input_file_os65v::create},
    {"ppb", srecord::input_file_ppb::create},
    {"ppx", srecord::input_file_ppx::create},
    {"signetics", srecord::input_file_signetics::create},
    {"spasm", CreateSpasm},
    {"spectrum", srecord::input_file_spectrum::create},
    {"stewie", srecord::input_file_stewie::create},
    {"tektronix", srecord::input_file_tektronix::create},
    {"tektronix-extended", srecord::input_file_tektronix_extended::create},
    {"ti-tagged", srecord::input_file_ti_tagged::create},
    {"ti-tagged-16", srecord::input_file_ti_tagged_16::create},
    {"ti-txt", srecord::input_file_ti_txt::create},
    {"trs80", srecord::input_file_trs80::create},
    {"vmem", srecord::input_file_vmem::create},
    {"wilson", srecord::input_file_wilson::create},
};

const Format* FindFormat(std::string_view name) {
  for (const Format& f : kFormats) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// Thrown out of the library's error path; carries its formatted message.
struct ReaderStopped {
  std::string text;
};

std::string Formatted(const char* fmt, va_list ap) {
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, fmt, ap);
  return buffer;
}

// The library ends the process on a fatal error through its quit object,
// with the message first; this one turns that into an exception that
// carries the message. Warnings come as messages too; they are kept.
class StopOnError : public srecord::quit {
 public:
  void fatal_error_v(const char* fmt, va_list ap) override {
    throw ReaderStopped{Formatted(fmt, ap)};
  }
  void fatal_error_errno_v(const char* fmt, va_list ap) override {
    throw ReaderStopped{Formatted(fmt, ap)};
  }
  void warning_v(const char* fmt, va_list ap) override { messages_.push_back(Formatted(fmt, ap)); }
  void message_v(const char* fmt, va_list ap) override { messages_.push_back(Formatted(fmt, ap)); }
  void exit(int) override { throw ReaderStopped{messages_.empty() ? "" : messages_.back()}; }

  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
};

// The bytes as a file the library can open by name: an anonymous memory
// file seen through /proc, or where that is not to be had an unlinked-after
// temporary file.
class BytesAsFile {
 public:
  explicit BytesAsFile(std::span<const std::uint8_t> bytes) {
    fd_ = memfd_create("km3712-dump", MFD_CLOEXEC);
    if (fd_ >= 0) {
      path_ = "/proc/self/fd/" + std::to_string(fd_);
      if (WriteAll(bytes) && access(path_.c_str(), R_OK) == 0) return;
      Close();
    }
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/km3712-dump-XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) return;
    path_ = pattern;
    unlink_ = true;
    if (!WriteAll(bytes)) Close();
  }
  ~BytesAsFile() { Close(); }
  BytesAsFile(const BytesAsFile&) = delete;
  BytesAsFile& operator=(const BytesAsFile&) = delete;

  bool Ok() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  bool WriteAll(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  void Close() {
    if (fd_ < 0) return;
    if (unlink_) unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
    unlink_ = false;
  }

  int fd_ = -1;
  bool unlink_ = false;
  std::string path_;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The library's message is "FILE: LINE: reason" or "FILE: reason" in
// English; the common reasons are put in the program's words.
LoadFileError ErrorFrom(std::string_view text, const std::string& path) {
  LoadFileError error;
  if (StartsWith(text, path + ": ")) text.remove_prefix(path.size() + 2);
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  if (digits > 0 && digits < 9 && text.substr(digits, 2) == ": ") {
    error.line = std::atoi(std::string(text.substr(0, digits)).c_str());
    text.remove_prefix(digits + 2);
  }
  if (StartsWith(text, "warning: no end-of-file record")) {
    error.reason = "geen eindrecord: het bestand is niet compleet";
  } else if (StartsWith(text, "checksum mismatch")) {
    error.reason = "controlegetal klopt niet";
  } else if (StartsWith(text, "hexadecimal digit expected")) {
    error.reason = "hexadecimaal cijfer verwacht";
  } else if (StartsWith(text, "file contains no data")) {
    error.reason = "bevat geen gegevens";
  } else {
    error.reason = "onleesbaar (" + std::string(text) + ")";
  }
  return error;
}

}  // namespace

const std::vector<std::string_view>& LoadFileFormatNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const Format& f : kFormats) all.push_back(f.name);
    return all;
  }();
  return names;
}

bool IsLoadFileFormat(std::string_view name) { return FindFormat(name) != nullptr; }

std::optional<LoadFileError> ReadLoadFile(std::span<const std::uint8_t> bytes,
                                          std::string_view format, const LoadRecordSink& sink) {
  const Format* f = FindFormat(format);
  if (!f) return LoadFileError{0, "onbekend formaat " + std::string(format)};
  BytesAsFile file(bytes);
  if (!file.Ok()) return LoadFileError{0, "geen tijdelijk bestand te maken om het te lezen"};
  StopOnError quit;
  try {
    srecord::input_file::pointer input = f->create(file.Path());
    input->set_quit(quit);
    srecord::record record;
    while (input->read(record)) {
      if (record.get_type() != srecord::record::type_data) continue;
      if (!sink(record.get_address(), record.get_data(), record.get_length())) break;
    }
  } catch (const ReaderStopped& stopped) {
    return ErrorFrom(stopped.text, file.Path());
  }
  // Most warnings are about what a file leaves out by right (a header, a
  // start address); a missing end record is a file cut short.
  for (const std::string& warning : quit.Messages()) {
    if (warning.find("no end-of-file record") != std::string::npos) {
      return ErrorFrom(warning, file.Path());
    }
  }
  return std::nullopt;
}
