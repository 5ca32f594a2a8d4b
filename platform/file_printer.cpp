// A plain file as the printer: raw printouts appended one after the other,
// as a printer's paper takes them; a PDF replaces the file whole.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "core/files/error_text.h"
#include "core/files/safe_file.h"
#include "platform/print_run.h"
#include "platform/printer.h"
#include "platform/printer_writes.h"

namespace platform {

namespace {

constexpr int kFileStallMs = 30000;

}  // namespace

FilePrinter::~FilePrinter() { Close(); }

void FilePrinter::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool FilePrinter::Ready() {
  Close();
  reason_.clear();
  created_ = false;
  fd_ = OpenForWriting(path_, O_APPEND);
  if (fd_ < 0 && errno == ENOENT) {
    fd_ = OpenForWriting(path_, O_APPEND | O_CREAT | O_EXCL);
    created_ = fd_ >= 0;
  }
  if (fd_ < 0) reason_ = DeviceReason(path_, errno);
  return fd_ >= 0;
}

bool FilePrinter::Print(std::string_view bytes) {
  if (format_ == PrintFormat::Pdf) {
    const PrintRun pdf = PrintoutPdf(bytes, subject_);
    Close();
    bool sent = pdf.outcome == PrintRun::Outcome::Done;
    reason_ = pdf.reason;
    if (sent) {
      SafeFile file;
      sent = file.Open(path_) && file.Write(pdf.output) && file.Commit();
      if (!sent) reason_ = DeviceReason(path_, errno);
    }
    // A file the ready test made goes again with a PDF that failed.
    if (!sent && std::exchange(created_, false)) unlink(path_.c_str());
    return sent;
  }
  if (fd_ < 0 && !Ready()) return false;
  struct stat before;
  bool regular = fstat(fd_, &before) == 0 && S_ISREG(before.st_mode);
  int error = 0;
  bool sent = WriteAllOrStop(fd_, bytes, kFileStallMs, error);
  if (sent && regular && fsync(fd_) != 0) {
    sent = false;
    error = errno;
  }
  reason_ = sent || error == 0 ? std::string() : DeviceReason(path_, error);
  if (!sent && regular && ftruncate(fd_, before.st_size) != 0) {
    // Then the part that was written stays; there is no more to try.
  }
  int fd = std::exchange(fd_, -1);
  if (close(fd) != 0 && sent) {
    sent = false;
    reason_ = DeviceReason(path_, errno);
  }
  // A file this printout made goes again with it.
  if (!sent && std::exchange(created_, false)) unlink(path_.c_str());
  return sent;
}

}  // namespace platform
