#include "core/dump/load_file_reader.h"

#include <srecord/quit.h>
#include <srecord/record.h>

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "core/dump/library_messages.h"
#include "core/dump/library_streams.h"
#include "core/dump/load_formats.h"

namespace {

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
    if (IsLibraryWarning(text)) {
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
    if (SaysNotARecord(text)) Stop(text);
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

std::string_view LastLine(std::string_view text) {
  std::size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string_view::npos) return {};
  const std::size_t start = text.find_last_of("\r\n", end);
  return text.substr(start == std::string_view::npos ? 0 : start + 1,
                     end + 1 - (start == std::string_view::npos ? 0 : start + 1));
}

}  // namespace

std::optional<LoadFileError> ReadLoadFile(std::span<const std::uint8_t> bytes,
                                          std::string_view format, const LoadRecordSink& sink) {
  const LoadFormat* f = FindLoadFormat(format);
  if (!f) return LoadFileError{0, "onbekend formaat " + std::string(format)};
  if (bytes.empty()) return LoadFileError{0, "bevat geen gegevens"};
  BytesAsInput file(bytes);
  if (!file.Ok()) return LoadFileError{0, "geen geheugen om het te lezen"};
  StopOnError quit;
  std::optional<LoadFileError> failure;
  try {
    srecord::input_file::pointer input = file.Open(f->reader);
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
    failure = LibraryError(stopped.text);
  } catch (const std::bad_alloc&) {
    failure = LoadFileError{0, "geen geheugen om het te lezen"};
  } catch (const std::exception&) {
    failure = LoadFileError{0, "onleesbaar: het bestand volgt dit formaat niet"};
  }
  if (failure) return failure;
  // Most warnings are about what a file leaves out by right (a header, a
  // start address); a missing end record is a file cut short.
  for (const std::string& warning : quit.Warnings()) {
    if (SaysNoEndRecord(warning)) return LibraryError(warning);
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (f->ends && !f->ends(LastLine(text), text))
    return LoadFileError{0, "geen eindrecord: het bestand is niet compleet", true};
  return std::nullopt;
}
