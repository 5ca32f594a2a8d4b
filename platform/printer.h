// What LPT1 and the BIOS printer status gave the program: a printer that
// says whether it is ready and takes a printout. On Linux that is a CUPS
// destination, a printer device file or a plain file; tests swap in a
// recording printer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

  // Why the last Ready or Print answered false, in Dutch ("" when the user
  // stopped the program); after one that answered true, a warning or "".
  const std::string& Reason() const { return reason_; }

 protected:
  std::string subject_;
  std::string reason_;
};

// A CUPS destination as lp finds it (QUEUE or QUEUE/INSTANCE; empty: the
// user's default), printed by km3712-print with the destination's options.
// Under auto a queue without a driver gets the bytes as one raw document,
// which it passes to the printer unchanged, a queue that takes PDF the
// printout as a PDF on the destination's medium, and one that takes text
// but no PDF the bytes. A readiness check and each stall of a job end
// within 10 s, and at once when the program is to end (Ctrl+C, a signal).
class CupsPrinter : public Printer {
 public:
  explicit CupsPrinter(std::string name, PrintFormat format = PrintFormat::Auto)
      : name_(std::move(name)), format_(format) {}

  bool Ready() override;
  bool Print(std::string_view bytes) override;

 private:
  std::string name_;
  PrintFormat format_;
  bool broken_ = false;  // the last ready test could not run the print program
};

// A printer device such as /dev/usb/lp0 or /dev/lp0. It is never created,
// and never the program's own terminal. On a parallel port ready means not
// busy; where the device reports no status, ready means that it opens. A printout fails when the
// device takes nothing for stallMs, or at once when the program is to end. With PrintFormat::Pdf it
// takes the PDF instead of the bytes (a printer that reads PDF itself).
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
// job, and a file it made is removed. With PrintFormat::Pdf the PDF
// replaces the file, as one whole, safe write: two PDFs in one file would
// be no PDF at all.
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

// The printer a --printer destination names: a path under /dev is a device,
// any other path (one that starts with '/' or '.', or a name with a '/'
// that is no CUPS destination) a plain file, anything else a CUPS
// destination (QUEUE/INSTANCE among them), and an empty destination the
// user's default.
std::unique_ptr<Printer> MakePrinter(const std::string& destination,
                                     PrintFormat format = PrintFormat::Auto);

// A test's printer, used in place of any other while it is set; nullptr
// gives the program its own printer back.
void SetPrinterForTests(Printer* printer);
Printer* PrinterForTests();

}  // namespace platform
