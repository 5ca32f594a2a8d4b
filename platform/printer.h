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

namespace platform {

class Printer {
 public:
  virtual ~Printer() = default;

  // Asked just before every printout.
  virtual bool Ready() = 0;
  // One job holding exactly these bytes. False when it failed on the way;
  // whatever part of it could be taken back is then taken back.
  virtual bool Print(std::string_view bytes) = 0;
};

// A CUPS destination; an empty name stands for the default destination.
// The bytes go as one document in the raw format, so that a raw queue
// passes them to the printer unchanged. Every exchange with the print
// server ends within 10 s, and as soon as the program is to end (Ctrl+C, a
// signal): a server that does not answer is a printer that is not ready.
class CupsPrinter : public Printer {
 public:
  explicit CupsPrinter(std::string name) : name_(std::move(name)) {}

  bool Ready() override;
  bool Print(std::string_view bytes) override;

 private:
  std::string name_;
  std::string resolved_;  // the destination the last ready answer was about
};

// True for the printer-state-reasons keywords that keep a CUPS destination
// from printing: "paused", "offline-report", the media-empty and
// media-needed families and every "-error".
bool CupsReasonStopsPrinting(std::string_view reason);

// A printer device such as /dev/usb/lp0 or /dev/lp0. It is never created.
// On a parallel port ready means not busy; where the device reports no
// status, ready means that it opens. A printout fails when the device
// takes nothing for stallMs, or at once when the program is to end.
class DevicePrinter : public Printer {
 public:
  explicit DevicePrinter(std::string path, int stallMs = 30000)
      : path_(std::move(path)), stallMs_(stallMs) {}
  DevicePrinter(const DevicePrinter&) = delete;
  DevicePrinter& operator=(const DevicePrinter&) = delete;
  ~DevicePrinter() override;

  bool Ready() override;
  bool Print(std::string_view bytes) override;

 private:
  void Close();

  std::string path_;
  int stallMs_;
  int fd_ = -1;  // open from a ready answer to the printout that follows it
};

// A plain file that every printout is appended to; created when missing.
// A printout that fails is cut off again, so the file never keeps half a
// job.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;
  ~FilePrinter() override;

  bool Ready() override;
  bool Print(std::string_view bytes) override;

 private:
  void Close();

  std::string path_;
  int fd_ = -1;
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
std::unique_ptr<Printer> MakePrinter(const std::string& destination);

// A test's printer, used in place of any other while it is set; nullptr
// gives the program its own printer back.
void SetPrinterForTests(Printer* printer);
Printer* PrinterForTests();

}  // namespace platform
