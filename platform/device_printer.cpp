// A printer device: the bytes as they are, or the PDF for a printer that
// reads PDF itself.
#include <errno.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/own_terminal.h"
#include "platform/print_run.h"
#include "platform/printer.h"
#include "platform/printer_writes.h"

namespace platform {

// Ready leaves the device open for a Print that may never come.
DevicePrinter::~DevicePrinter() { Close(); }

// The -1 makes a second Close do nothing and tells Print that the device must be opened first.
void DevicePrinter::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool DevicePrinter::Ready() {
  Close();
  reason_.clear();
  fd_ = OpenForWriting(path_, 0);
  if (fd_ < 0) {
    reason_ = DeviceReason(path_, errno);
    return false;
  }
  if (IsOwnTerminal(fd_)) {
    Close();
    reason_ = DeviceReason(path_, "is de terminal van dit programma");
    return false;
  }
  int status = 0;
  // The busy bit is inverted: clear means busy. A device that does not answer LPGETSTATUS passes
  // as ready.
  if (ioctl(fd_, LPGETSTATUS, &status) == 0 && (status & LP_PBUSY) == 0) {
    Close();
    reason_ = DeviceReason(path_, "de printer is bezet of staat uit");
    return false;
  }
  return true;
}

bool DevicePrinter::Print(std::string_view bytes) {
  // Declared outside the if because bytes may point into pdf.output until the write is done.
  PrintRun pdf;
  if (format_ == PrintFormat::Pdf) {
    pdf = PrintoutPdf(bytes, subject_);
    if (pdf.outcome != PrintRun::Outcome::Done) {
      Close();
      reason_ = pdf.reason;
      return false;
    }
    bytes = pdf.output;
  }
  if (fd_ < 0 && !Ready()) return false;
  int error = 0;
  const bool sent = WriteAllOrStop(fd_, bytes, stallMs_, error);
  // A write that fails with error 0 has no system error to name, so the reason stays empty.
  reason_ = sent || error == 0 ? std::string() : DeviceReason(path_, error);
  Close();
  return sent;
}

}  // namespace platform
