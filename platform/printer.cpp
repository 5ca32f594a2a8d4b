#include "platform/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/print/printed_list.h"
#include "core/print/printout_pages.h"
#include "core/text/cp437.h"
#include "platform/host.h"
#include "platform/print_module.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kJobTitle = "KM3712 kanaallijst";
constexpr const char* kPdfTitle = "KM3712 kanalenlijst";
// The type CUPS passes to the printer as it is.
constexpr const char* kRawFormat = "application/vnd.cups-raw";
// Every exchange with the print server ends within this, answered or not.
constexpr int kCupsBoundMs = 10000;
constexpr int kFileStallMs = 30000;
// A margin every printer can print: 10 mm.
constexpr double kPdfMarginPt = 10 * 72 / 25.4;

Printer* testPrinter = nullptr;

bool StartsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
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

int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

// Writes every byte, waiting while the device is busy; false on an error,
// when the device takes nothing for stallMs, or when the program is to end.
bool WriteAll(int fd, std::string_view bytes, int stallMs) {
  PipeSignalBlock block;
  std::size_t done = 0;
  Clock::time_point stalled = Clock::now() + milliseconds(stallMs);
  while (done < bytes.size()) {
    if (StopIsPending()) return false;
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      stalled = Clock::now() + milliseconds(stallMs);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int left = MsUntil(stalled);
      if (left == 0) return false;
      WaitForDeviceOrStop(fd, POLLOUT, left);
      continue;
    }
    return false;
  }
  return true;
}

int OpenForWriting(const std::string& path, int extraFlags) {
  return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags, 0666);
}

}  // namespace

std::optional<PrintFormat> PrintFormatNamed(std::string_view name) {
  for (const PrintFormatName& entry : PrintFormatNames)
    if (name == entry.name) return entry.format;
  return std::nullopt;
}

bool PrintoutPdf(std::string_view bytes, std::string_view subject,
                 const std::optional<std::string>& paperName, std::string& pdf, std::string* why) {
  const PrintModule* module = LoadPrintModule();
  if (module == nullptr) {
    if (why != nullptr) *why = PrintModuleProblem();
    return false;
  }
  std::optional<PaperSize> paper;
  if (paperName) paper = PaperFromName(*paperName);
  if (!paper) {
    char name[KM_PRINT_NAME_SIZE];
    double width = 0;
    double height = 0;
    if (module->systemPaper(name, sizeof name, &width, &height) != 0 && width > 0 && height > 0)
      paper = PaperSize{width, height};
  }
  const PaperSize sheet = paper.value_or(PaperA4);

  const PrintoutPages pages = SplitPrintout(bytes);
  std::vector<std::vector<const char*>> lines(pages.pages.size());
  std::vector<KmPdfPage> pdfPages;
  for (std::size_t p = 0; p < pages.pages.size(); ++p) {
    for (const std::string& line : pages.pages[p]) lines[p].push_back(line.c_str());
    pdfPages.push_back({lines[p].data(), static_cast<int>(lines[p].size())});
  }
  const std::string subjectText = text::Cp437TextToUtf8(subject);
  KmPdfRequest request{};
  request.widthPt = sheet.widthPt;
  request.heightPt = sheet.heightPt;
  request.marginPt = kPdfMarginPt;
  request.columns = pages.columns;
  // Every sheet set for a full page, so a short list looks like a long one.
  request.rows = std::max(pages.rows, PrintedPageLines);
  request.title = kPdfTitle;
  request.subject = subjectText.c_str();
  request.pages = pdfPages.data();
  request.pageCount = static_cast<int>(pdfPages.size());
  unsigned char* data = nullptr;
  std::size_t size = 0;
  char reason[256] = "";
  if (module->makePdf(&request, &data, &size, reason, sizeof reason) == 0) {
    if (why != nullptr) *why = reason;
    return false;
  }
  pdf.assign(reinterpret_cast<const char*>(data), size);
  module->free(data);
  return true;
}

namespace {

// The module's waits give up as the program's own do.
int HookStop() { return StopIsPending() ? 1 : 0; }
int HookWait(int fd, short events, int timeoutMs) {
  return WaitForDeviceOrStop(fd, events, timeoutMs) ? 1 : 0;
}

}  // namespace

const KmPrintHooks& PrintHooks() {
  static const KmPrintHooks hooks{HookStop, HookWait};
  return hooks;
}

bool CupsPrinter::Ready() {
  resolved_.clear();
  const PrintModule* module = LoadPrintModule();
  // Without the module nothing can be asked of the server, and nothing
  // sent: the printout that follows fails with its own message.
  noModule_ = module == nullptr;
  if (noModule_) return true;
  KmQueueInfo info;
  if (module->query(&PrintHooks(), name_.c_str(), kCupsBoundMs, &info) == 0) return false;
  resolved_ = info.name;
  media_ = info.media;
  raw_ = info.raw != 0;
  return true;
}

bool CupsPrinter::Print(std::string_view bytes) {
  if (resolved_.empty() && (!Ready() || noModule_)) return false;
  const std::string name = std::exchange(resolved_, {});
  const bool pdf = format_ == PrintFormat::Pdf || (format_ == PrintFormat::Auto && !raw_);
  std::string document;
  // The whole document is made before the job is: a PDF that cannot be
  // made leaves nothing on the server.
  if (pdf &&
      !PrintoutPdf(bytes, subject_,
                   media_.empty() ? std::nullopt : std::optional<std::string>(media_), document))
    return false;
  const std::string_view data = pdf ? std::string_view(document) : bytes;
  const PrintModule* module = LoadPrintModule();
  return module != nullptr &&
         module->send(&PrintHooks(), name.c_str(), kJobTitle, pdf ? "application/pdf" : kRawFormat,
                      data.data(), data.size(), kCupsBoundMs) != 0;
}

namespace {

// What a device or a file gets in the format it was given: the printout's
// bytes as they are, or its PDF, made into pdf. False when that cannot be
// made.
bool AsSent(PrintFormat format, std::string_view subject, std::string_view& bytes,
            std::string& pdf) {
  if (format != PrintFormat::Pdf) return true;
  if (!PrintoutPdf(bytes, subject, std::nullopt, pdf)) return false;
  bytes = pdf;
  return true;
}

}  // namespace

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
  std::string pdf;
  if (!AsSent(format_, subject_, bytes, pdf)) {
    Close();
    return false;
  }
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
  created_ = false;
  fd_ = OpenForWriting(path_, O_APPEND);
  if (fd_ < 0 && errno == ENOENT) {
    fd_ = OpenForWriting(path_, O_APPEND | O_CREAT | O_EXCL);
    created_ = fd_ >= 0;
  }
  return fd_ >= 0;
}

bool FilePrinter::Print(std::string_view bytes) {
  std::string pdf;
  if (!AsSent(format_, subject_, bytes, pdf)) {
    Close();
    if (std::exchange(created_, false)) unlink(path_.c_str());
    return false;
  }
  if (fd_ < 0 && !Ready()) return false;
  struct stat before;
  bool regular = fstat(fd_, &before) == 0 && S_ISREG(before.st_mode);
  bool sent = WriteAll(fd_, bytes, kFileStallMs) && (!regular || fsync(fd_) == 0);
  if (!sent && regular && ftruncate(fd_, before.st_size) != 0) {
    // Then the part that was written stays; there is no more to try.
  }
  int fd = std::exchange(fd_, -1);
  if (close(fd) != 0) sent = false;
  // A file this printout made goes again with it.
  if (!sent && std::exchange(created_, false)) unlink(path_.c_str());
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

std::unique_ptr<Printer> MakePrinter(const std::string& destination, PrintFormat format) {
  if (StartsWith(destination, "/dev/"))
    return std::make_unique<DevicePrinter>(destination, 30000, format);
  if (destination.find('/') != std::string::npos)
    return std::make_unique<FilePrinter>(destination, format);
  return std::make_unique<CupsPrinter>(destination, format);
}

void SetPrinterForTests(Printer* printer) { testPrinter = printer; }
Printer* PrinterForTests() { return testPrinter; }

}  // namespace platform
