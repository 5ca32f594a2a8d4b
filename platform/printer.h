// What LPT1 and the BIOS printer status gave the program: a printer that
// says whether it is ready and takes a printout. On Linux that is a CUPS
// destination, a printer device file or a plain file; tests swap in a
// recording printer.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cups_reasons.h"

namespace platform {

// What a destination receives: auto is the bytes for a file, a device and
// a queue without a driver, and a PDF for a queue with one.
enum class PrintFormat { Auto, Raw, Pdf };

// The formats by the names both programs and the completion take, the
// default first.
struct PrintFormatName {
  std::string_view name;
  PrintFormat format;
};
inline constexpr PrintFormatName PrintFormatNames[] = {
    {"auto", PrintFormat::Auto}, {"raw", PrintFormat::Raw}, {"pdf", PrintFormat::Pdf}};

// One of PrintFormatNames; nothing for another word.
std::optional<PrintFormat> PrintFormatNamed(std::string_view name);

class Printer {
 public:
  virtual ~Printer() = default;

  // Asked just before every printout.
  virtual bool Ready() = 0;
  // One job of this printout. False when it failed on the way; whatever
  // part of it could be taken back is then taken back.
  virtual bool Print(std::string_view bytes) = 0;

  // The customer's name (code page 437) for the subject of a PDF.
  void SetSubject(std::string subject) { subject_ = std::move(subject); }

 protected:
  std::string subject_;
};

// The printout as a PDF on the given paper, or on the system's (libpaper)
// when none is given, else A4. False, with the reason in *why, when it
// cannot be made: the print module or a library missing, no monospaced font.
bool PrintoutPdf(std::string_view bytes, std::string_view subject,
                 const std::optional<std::string>& paperName, std::string& pdf,
                 std::string* why = nullptr);

// A CUPS destination; an empty name stands for the default destination.
// A queue without a driver (CUPS holds no PPD for it) gets the bytes as one
// raw document, which it passes to the printer unchanged; any other gets
// the printout as a PDF on the queue's default medium, which CUPS converts
// for its printer. Every exchange with the print server ends within 10 s,
// and as soon as the program is to end (Ctrl+C, a signal): a server that
// does not answer is a printer that is not ready. The print libraries are
// loaded at the first ready test; when they cannot be, the printout fails.
class CupsPrinter : public Printer {
 public:
  explicit CupsPrinter(std::string name, PrintFormat format = PrintFormat::Auto)
      : name_(std::move(name)), format_(format) {}

  bool Ready() override;
  bool Print(std::string_view bytes) override;

 private:
  std::string name_;
  PrintFormat format_;
  bool noModule_ = false;  // the last ready test could not load the module
  std::string resolved_;   // the destination the last ready answer was about
  std::string media_;      // and its default medium
  bool raw_ = false;       // and whether it has no driver
};

// A printer device such as /dev/usb/lp0 or /dev/lp0. It is never created.
// On a parallel port ready means not busy; where the device reports no
// status, ready means that it opens. A printout fails when the device
// takes nothing for stallMs, or at once when the program is to end.
// With PrintFormat::Pdf it takes the PDF instead of the bytes (a printer
// that reads PDF itself).
class DevicePrinter : public Printer {
 public:
  explicit DevicePrinter(std::string path, int stallMs = 30000,
                         PrintFormat format = PrintFormat::Auto)
      : path_(std::move(path)), stallMs_(stallMs), format_(format) {}
  DevicePrinter(const DevicePrinter&) = delete;
  DevicePrinter& operator=(const DevicePrinter&) = delete;
  ~DevicePrinter() override;

  bool Ready() override;
  bool Print(std::string_view bytes) override;

 private:
  void Close();

  std::string path_;
  int stallMs_;
  PrintFormat format_;
  int fd_ = -1;  // open from a ready answer to the printout that follows it
};

// A plain file that every printout is appended to; created when missing.
// A printout that fails is cut off again, so the file never keeps half a
// job, and a file it made is removed. With PrintFormat::Pdf the PDF is appended instead of the
// bytes.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path, PrintFormat format = PrintFormat::Auto)
      : path_(std::move(path)), format_(format) {}
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;
  ~FilePrinter() override;

  bool Ready() override;
  bool Print(std::string_view bytes) override;

 private:
  void Close();

  std::string path_;
  PrintFormat format_;
  int fd_ = -1;
  bool created_ = false;  // the last ready test made the file
};

// The test double: answers Ready as told, keeps every job, and can fail a
// job part of the way through.
class RecordingPrinter : public Printer {
 public:
  bool Ready() override;
  bool Print(std::string_view bytes) override;

  bool ready = true;
  // A job fails once this many of its bytes have gone through.
  std::optional<std::size_t> failAfter;
  int readyChecks = 0;
  std::vector<std::string> jobs;       // every job that went through whole
  std::vector<std::string> cancelled;  // what failed jobs had sent before they failed
};

// The printer a --printer destination names: a path under /dev is a device,
// any other path (a name with a '/') a plain file, anything else a CUPS
// destination, and an empty destination the CUPS default.
std::unique_ptr<Printer> MakePrinter(const std::string& destination,
                                     PrintFormat format = PrintFormat::Auto);

// A test's printer, used in place of any other while it is set; nullptr
// gives the program its own printer back.
void SetPrinterForTests(Printer* printer);
Printer* PrinterForTests();

}  // namespace platform
