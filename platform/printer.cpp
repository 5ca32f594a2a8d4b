#include "platform/printer.h"

#include <cups/cups.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr const char* kJobTitle = "KM3712 kanaallijst";
constexpr int kCupsTimeoutMs = 30000;
constexpr int kFileStallMs = 30000;

Printer* testPrinter = nullptr;

bool StartsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A reader that went away must fail the write, not kill the program.
class PipeSignalBlock {
 public:
  PipeSignalBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  PipeSignalBlock(const PipeSignalBlock&) = delete;
  PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;
  ~PipeSignalBlock() {
    if (!wasPending_) {
      struct timespec none {};
      while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool wasPending_ = false;
};

// Writes every byte, waiting while the device is busy; false on an error or
// when the device takes nothing for stallMs.
bool WriteAll(int fd, std::string_view bytes, int stallMs) {
  PipeSignalBlock block;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd p {
        fd, POLLOUT, 0
      };
      int r = poll(&p, 1, stallMs);
      if (r < 0 && errno == EINTR) continue;
      if (r == 1 && (p.revents & POLLOUT) != 0) continue;
      return false;
    }
    return false;
  }
  return true;
}

int OpenForWriting(const std::string& path, int extraFlags) {
  return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags, 0666);
}

}  // namespace

bool CupsReasonStopsPrinting(std::string_view reason) {
  return reason == "paused" || reason == "offline-report" || StartsWith(reason, "media-empty") ||
         StartsWith(reason, "media-needed") || EndsWith(reason, "-error");
}

bool CupsPrinter::Ready() {
  resolved_.clear();
  cups_dest_t* dest =
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, name_.empty() ? nullptr : name_.c_str(), nullptr);
  if (dest == nullptr) return false;
  auto option = [dest](const char* name) -> std::string_view {
    const char* value = cupsGetOption(name, dest->num_options, dest->options);
    return value != nullptr ? value : "";
  };
  bool ready = option("printer-state") != "5" && option("printer-is-accepting-jobs") != "false";
  std::string_view reasons = option("printer-state-reasons");
  while (ready && !reasons.empty()) {
    std::size_t comma = reasons.find(',');
    ready = !CupsReasonStopsPrinting(reasons.substr(0, comma));
    reasons = comma == std::string_view::npos ? std::string_view{} : reasons.substr(comma + 1);
  }
  if (ready) resolved_ = dest->name;
  cupsFreeDests(1, dest);
  return ready;
}

// The document goes over a connection of its own: when it breaks off, that
// connection is dropped and the job is cancelled over the shared one.
bool CupsPrinter::Print(std::string_view bytes) {
  if (resolved_.empty() && !Ready()) return false;
  std::string name = std::exchange(resolved_, {});
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              kCupsTimeoutMs, nullptr);
  if (http == nullptr) return false;
  int job = cupsCreateJob(http, name.c_str(), kJobTitle, 0, nullptr);
  bool sent = false;
  if (job > 0 && cupsStartDocument(http, name.c_str(), job, kJobTitle, CUPS_FORMAT_RAW, 1) ==
                     HTTP_STATUS_CONTINUE) {
    sent = cupsWriteRequestData(http, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE &&
           cupsFinishDocument(http, name.c_str()) == IPP_STATUS_OK;
  }
  httpClose(http);
  if (!sent && job > 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), job, 0);
  return sent;
}

DevicePrinter::~DevicePrinter() { Close(); }

void DevicePrinter::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool DevicePrinter::Ready() {
  Close();
  fd_ = OpenForWriting(path_, 0);
  if (fd_ < 0) return false;
  int status = 0;
  if (ioctl(fd_, LPGETSTATUS, &status) == 0 && (status & LP_PBUSY) == 0) {
    Close();
    return false;
  }
  return true;
}

bool DevicePrinter::Print(std::string_view bytes) {
  if (fd_ < 0 && !Ready()) return false;
  bool sent = WriteAll(fd_, bytes, stallMs_);
  Close();
  return sent;
}

FilePrinter::~FilePrinter() { Close(); }

void FilePrinter::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool FilePrinter::Ready() {
  Close();
  fd_ = OpenForWriting(path_, O_APPEND | O_CREAT);
  return fd_ >= 0;
}

bool FilePrinter::Print(std::string_view bytes) {
  if (fd_ < 0 && !Ready()) return false;
  struct stat before;
  bool regular = fstat(fd_, &before) == 0 && S_ISREG(before.st_mode);
  bool sent = WriteAll(fd_, bytes, kFileStallMs) && (!regular || fsync(fd_) == 0);
  if (!sent && regular && ftruncate(fd_, before.st_size) != 0) {
    // Then the part that was written stays; there is no more to try.
  }
  int fd = std::exchange(fd_, -1);
  if (close(fd) != 0) sent = false;
  return sent;
}

bool RecordingPrinter::Ready() {
  ++readyChecks;
  return ready;
}

bool RecordingPrinter::Print(std::string_view bytes) {
  if (failAfter && *failAfter < bytes.size()) {
    cancelled.emplace_back(bytes.substr(0, *failAfter));
    return false;
  }
  jobs.emplace_back(bytes);
  return true;
}

std::unique_ptr<Printer> MakePrinter(const std::string& destination) {
  if (StartsWith(destination, "/dev/")) return std::make_unique<DevicePrinter>(destination);
  if (destination.find('/') != std::string::npos) return std::make_unique<FilePrinter>(destination);
  return std::make_unique<CupsPrinter>(destination);
}

void SetPrinterForTests(Printer* printer) { testPrinter = printer; }
Printer* PrinterForTests() { return testPrinter; }

}  // namespace platform
