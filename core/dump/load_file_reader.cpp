#include "core/dump/load_file_reader.h"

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

// A reader that warns once the input is used up has read all there is; one
// (AOMF) never stops by itself.
struct InputUsedUp {};

std::string Formatted(const char* fmt, va_list ap) {
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, fmt, ap);
  return buffer;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// A reader that warns at every call without moving on (one that loops at
// the end of the file) is stopped after this many warnings; a good file
// gives a handful at most.
constexpr int kWarningLimit = 64;

// The library ends the process on a fatal error through its quit object,
// with the message first; this one turns that into an exception that
// carries the message. Of the warnings only the first few are kept: a
// reader may give one per record. A line that is not a record stops the
// reading, as a bad record does.
class StopOnError : public srecord::quit {
 public:
  void fatal_error_v(const char* fmt, va_list ap) override { Stop(Formatted(fmt, ap)); }
  void fatal_error_errno_v(const char* fmt, va_list ap) override { Stop(Formatted(fmt, ap)); }
  void warning_v(const char* fmt, va_list ap) override { Warn(Formatted(fmt, ap)); }
  // The library's own fatal errors and warnings arrive here formatted, a
  // fatal error followed by exit.
  void message_v(const char* fmt, va_list ap) override {
    std::string text = Formatted(fmt, ap);
    if (Contains(text, "warning: ")) {
      Warn(std::move(text));
    } else {
      last_ = std::move(text);
    }
  }
  void exit(int) override { Stop(last_.empty() ? "exit" : last_); }

  const std::vector<std::string>& Warnings() const { return kept_; }
  // From here on the reader is being destroyed: a failure there must not
  // leave its destructor, so it is only noted.
  void Quiet() { quiet_ = true; }
  void Watch(FILE* input) { input_ = input; }

 private:
  void Warn(std::string text) {
    if (input_ && std::feof(input_) && !quiet_) throw InputUsedUp{};
    if (Contains(text, "garbage")) Stop(text);
    if (++warnings_ > kWarningLimit) Stop("too many warnings: " + text);
    if (kept_.size() < 8) kept_.push_back(std::move(text));
  }
  void Stop(std::string text) {
    if (!quiet_) throw ReaderStopped{std::move(text)};
  }

  std::vector<std::string> kept_;
  std::string last_;
  int warnings_ = 0;
  bool quiet_ = false;
  FILE* input_ = nullptr;
};

// The bytes as the reader's input without any file: the library opens its
// input by name, except for "-", which it reads from stdin as it stood when
// the reader was made. So stdin points at the bytes while the reader is
// made, and back at once; the reader closes the stream itself. No
// descriptor, no file, no file-size limit.
class BytesAsInput {
 public:
  explicit BytesAsInput(std::span<const std::uint8_t> bytes)
      : stream_(fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "r")) {}
  ~BytesAsInput() {
    if (stream_ && !handed_) std::fclose(stream_);
  }
  BytesAsInput(const BytesAsInput&) = delete;
  BytesAsInput& operator=(const BytesAsInput&) = delete;

  bool Ok() const { return stream_ != nullptr; }
  FILE* Stream() const { return stream_; }
  long Position() const { return std::ftell(stream_); }

  srecord::input_file::pointer Open(Create create) {
    FILE* const saved = stdin;
    stdin = stream_;
    srecord::input_file::pointer input;
    try {
      input = create("-");
    } catch (...) {
      stdin = saved;
      throw;
    }
    stdin = saved;
    handed_ = true;
    return input;
  }

 private:
  FILE* stream_;
  bool handed_ = false;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The library's reasons, in English, as the program says them. What is not
// in the table is a file that does not follow the format, said as such.
struct Reason {
  std::string_view english;
  std::string_view dutch;
};
constexpr Reason kReasons[] = {
    {"too many warnings", "de lezer komt niet verder: het bestand volgt dit formaat niet"},
    {"no progress", "de lezer komt niet verder: het bestand volgt dit formaat niet"},
    {"no end-of-file record", "geen eindrecord: het bestand is niet compleet"},
    {"checksum mismatch", "controlegetal klopt niet"},
    {"hexadecimal digit expected", "hexadecimaal cijfer verwacht"},
    {"hexadecimal number expected", "hexadecimaal getal verwacht"},
    {"decimal number expected", "decimaal getal verwacht"},
    {"binary number expected", "binair getal verwacht"},
    {"base85 digit expected", "base85-cijfer verwacht"},
    {"file contains no data", "bevat geen gegevens"},
    {"no data", "bevat geen gegevens"},
    {"garbage", "geen record: de regel hoort niet bij dit formaat"},
    {"end-of-line expected", "regeleinde verwacht"},
    {"end of line expected", "regeleinde verwacht"},
    {"record type", "onbekend recordtype"},
    {"record length", "ongeldige recordlengte"},
    {"invalid record length", "ongeldige recordlengte"},
    {"line length invalid", "ongeldige regellengte"},
    {"line too long", "regel te lang"},
    {"data length", "ongeldige lengte van de gegevens"},
    {"bad length", "ongeldige lengte"},
    {"short input file", "het bestand is te kort: niet compleet"},
    {"short address", "adres te kort"},
    {"address expected", "adres verwacht"},
    {"expected address", "adres verwacht"},
    {"data expected", "gegevens verwacht"},
    {"bad magic number", "geen bestand van dit formaat (kenmerk klopt niet)"},
    {"termination record should be last", "gegevens na het eindrecord"},
    {"redundant termination record", "tweede eindrecord"},
    {"data record count mismatch", "aantal records klopt niet"},
    {"ignoring unknown record", "onbekend recordtype"},
    {"premature end", "het bestand houdt midden in een record op: niet compleet"},
    {"end record", "geen eindrecord: het bestand is niet compleet"},
    {"illegal character", "ongeldig teken"},
    {"syntax error", "onleesbaar: het bestand volgt dit formaat niet"},
};

// The library's message is "FILE: LINE: reason" or "FILE: reason", the
// reason in English; the program says it in its own words.
LoadFileError ErrorFrom(std::string_view text) {
  LoadFileError error;
  constexpr std::string_view kName = "standard input: ";
  if (StartsWith(text, kName)) text.remove_prefix(kName.size());
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  if (digits > 0 && digits < 9 && text.substr(digits, 2) == ": ") {
    error.line = std::atoi(std::string(text.substr(0, digits)).c_str());
    text.remove_prefix(digits + 2);
  }
  std::string at;  // binary formats name the byte instead of the line
  if (StartsWith(text, "0x")) {
    const std::size_t colon = text.find(": ");
    if (colon != std::string_view::npos && colon < 12) {
      at = " (bij byte " + std::string(text.substr(2, colon - 2)) + "h)";
      text.remove_prefix(colon + 2);
    }
  }
  if (StartsWith(text, "warning: ")) text.remove_prefix(9);
  for (const Reason& r : kReasons) {
    if (Contains(text, r.english)) {
      error.reason = std::string(r.dutch) + at;
      return error;
    }
  }
  error.reason = "onleesbaar: het bestand volgt dit formaat niet" + at;
  return error;
}

std::string_view LastLine(std::string_view text) {
  std::size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string_view::npos) return {};
  const std::size_t start = text.find_last_of("\r\n", end);
  return text.substr(start == std::string_view::npos ? 0 : start + 1,
                     end + 1 - (start == std::string_view::npos ? 0 : start + 1));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The formats that close with an end record of their own: a file whose
// last line is not one was cut short, though the library reads it without
// a word. (For Intel HEX and the binary formats the reader itself knows.)
bool EndsAsItShould(std::string_view format, std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string_view last = LastLine(text);
  if (format == "motorola") {
    // A record count (S5, S6) or a termination record (S7-S9) closes it.
    return last.size() >= 2 && std::toupper(static_cast<unsigned char>(last[0])) == 'S' &&
           last[1] >= '5' && last[1] <= '9';
  }
  if (format == "tektronix") return last.size() >= 7 && last[0] == '/' && last.substr(5, 2) == "00";
  if (format == "tektronix-extended") return last.size() >= 4 && last[0] == '%' && last[3] == '8';
  if (format == "ti-txt") return StartsWithNoCase(last, "Q");
  if (format == "mos-tech") return StartsWith(last, ";00");
  if (format == "signetics") return last.size() >= 7 && last[0] == ':' && last.substr(5, 2) == "00";
  if (format == "ti-tagged" || format == "ti-tagged-16") return StartsWith(last, ":");
  if (format == "mif") return StartsWithNoCase(last, "END");
  if (format == "four-packed-code") return StartsWith(last, "$%%%%%");
  if (format == "ascii-hex" || format == "spectrum") return Contains(text, "\x03");
  return true;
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
  if (bytes.empty()) return LoadFileError{0, "bevat geen gegevens"};
  BytesAsInput file(bytes);
  if (!file.Ok()) return LoadFileError{0, "geen geheugen om het te lezen"};
  StopOnError quit;
  std::optional<LoadFileError> failure;
  try {
    srecord::input_file::pointer input = file.Open(f->create);
    input->set_quit(quit);
    quit.Watch(file.Stream());
    srecord::record record;
    long position = file.Position();
    int idle = 0;
    try {
      while (input->read(record)) {
        const long now = file.Position();
        idle = now == position && record.get_type() != srecord::record::type_data ? idle + 1 : 0;
        position = now;
        if (idle > kWarningLimit) throw ReaderStopped{"no progress"};
        if (record.get_type() != srecord::record::type_data) continue;
        if (!sink(record.get_address(), record.get_data(), record.get_length())) break;
      }
    } catch (const InputUsedUp&) {
    } catch (...) {
      quit.Quiet();
      throw;
    }
    quit.Quiet();
  } catch (const ReaderStopped& stopped) {
    failure = ErrorFrom(stopped.text);
  } catch (const std::bad_alloc&) {
    failure = LoadFileError{0, "geen geheugen om het te lezen"};
  } catch (const std::exception&) {
    failure = LoadFileError{0, "onleesbaar: het bestand volgt dit formaat niet"};
  }
  if (failure) return failure;
  // Most warnings are about what a file leaves out by right (a header, a
  // start address); a missing end record is a file cut short.
  for (const std::string& warning : quit.Warnings()) {
    if (Contains(warning, "no end-of-file record")) return ErrorFrom(warning);
  }
  if (!EndsAsItShould(format, bytes)) {
    return LoadFileError{0, "geen eindrecord: het bestand is niet compleet"};
  }
  return std::nullopt;
}
