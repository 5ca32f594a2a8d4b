#include "platform/printer.h"

#include <cups/cups.h>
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

#include "platform/host.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kJobTitle = "KM3712 kanaallijst";
// Every exchange with the print server ends within this, answered or not.
constexpr int kCupsBoundMs = 10000;
// How often a wait on the print server looks for a request to stop.
constexpr double kCupsPauseSeconds = 0.1;
// Once the program is to end, a job that broke off still gets this long to
// be cancelled.
constexpr int kCupsCancelAfterStopMs = 500;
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

// Never a password question: it would read the keyboard behind the screen's
// back, and wait for good.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// One connection to the print server on which every wait is bounded: by a
// deadline for the whole exchange, and by a request to stop, which is looked
// for every pause of the connection.
class CupsConnection {
 public:
  CupsConnection(int boundMs, bool heedStop)
      : deadline_(Clock::now() + milliseconds(boundMs)), heedStop_(heedStop) {}
  CupsConnection(const CupsConnection&) = delete;
  CupsConnection& operator=(const CupsConnection&) = delete;
  ~CupsConnection() {
    if (http_ != nullptr) httpClose(http_);
    httpAddrFreeList(addresses_);
  }

  // nullptr when the server cannot be reached in time.
  http_t* Open();

 private:
  static int KeepWaiting(http_t*, void* self) {
    return static_cast<CupsConnection*>(self)->MayWait() ? 1 : 0;
  }
  bool MayWait() { return !(heedStop_ && StopIsPending()) && Clock::now() < deadline_; }
  bool ServerAnswers();

  Clock::time_point deadline_;
  bool heedStop_;
  http_addrlist_t* addresses_ = nullptr;
  http_t* http_ = nullptr;
};

http_t* CupsConnection::Open() {
  cupsSetPasswordCB2(NoPassword, nullptr);
  const char* server = cupsServer();
  addresses_ = httpAddrGetList(server, AF_UNSPEC, std::to_string(ippPort()).c_str());
  if (addresses_ == nullptr || !ServerAnswers()) return nullptr;
  // A connection made but not yet opened, so that its waits are bounded
  // from the first one.
  http_ = httpConnect2(server, ippPort(), addresses_, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
  if (http_ == nullptr) return nullptr;
  httpSetTimeout(http_, kCupsPauseSeconds, KeepWaiting, this);
  const int left = MsUntil(deadline_);
  if (left == 0 || httpReconnect2(http_, left, nullptr) != 0) return nullptr;
  return http_;
}

// The library's connect cannot be cut short by a key, so a connect of our
// own finds first whether the server takes connections at all.
bool CupsConnection::ServerAnswers() {
  for (http_addrlist_t* a = addresses_; a != nullptr; a = a->next) {
    const int fd = socket(a->addr.addr.sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    bool connected =
        connect(fd, &a->addr.addr, static_cast<socklen_t>(httpAddrLength(&a->addr))) == 0;
    if (!connected && errno == EINPROGRESS) {
      while (MayWait()) {
        if (!WaitForDeviceOrStop(fd, POLLOUT, MsUntil(deadline_))) continue;
        int error = 0;
        socklen_t size = sizeof error;
        connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        break;
      }
    }
    close(fd);
    if (connected) return true;
  }
  return false;
}

// Whether the queue the name gives takes jobs now: not stopped, accepting,
// and no reason given that keeps it from printing.
bool QueueTakesJobs(http_t* http, const std::string& name) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", name.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kAttributes[] = {"printer-state", "printer-is-accepting-jobs",
                                            "printer-state-reasons"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
  ipp_t* response = cupsDoRequest(http, request, "/");
  if (response == nullptr) return false;
  bool ready = ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  if (ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
    ready = ready && ippGetInteger(state, 0) != IPP_PSTATE_STOPPED;
  if (ipp_attribute_t* accepting =
          ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
    ready = ready && ippGetBoolean(accepting, 0) != 0;
  if (ipp_attribute_t* reasons = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_ZERO))
    for (int i = 0; ready && i < ippGetCount(reasons); ++i) {
      const char* reason = ippGetString(reasons, i, nullptr);
      ready = reason == nullptr || !CupsReasonStopsPrinting(reason);
    }
  ippDelete(response);
  return ready;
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
  CupsConnection server(kCupsBoundMs, true);
  http_t* http = server.Open();
  if (http == nullptr) return false;
  std::string name = name_;
  if (name.empty()) {
    // The user's default as every client finds it: the environment, the
    // lpoptions files, then the server.
    cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (dest == nullptr) return false;
    name = dest->name;
    cupsFreeDests(1, dest);
  }
  if (!QueueTakesJobs(http, name)) return false;
  resolved_ = name;
  return true;
}

// The document goes over a connection of its own: when it breaks off, that
// connection is dropped and the job is cancelled over a new one.
bool CupsPrinter::Print(std::string_view bytes) {
  if (resolved_.empty() && !Ready()) return false;
  std::string name = std::exchange(resolved_, {});
  int job = 0;
  bool sent = false;
  {
    CupsConnection server(kCupsBoundMs, true);
    http_t* http = server.Open();
    if (http == nullptr) return false;
    job = cupsCreateJob(http, name.c_str(), kJobTitle, 0, nullptr);
    if (job > 0 && cupsStartDocument(http, name.c_str(), job, kJobTitle, CUPS_FORMAT_RAW, 1) ==
                       HTTP_STATUS_CONTINUE) {
      sent = cupsWriteRequestData(http, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE &&
             cupsFinishDocument(http, name.c_str()) == IPP_STATUS_OK;
    }
  }
  if (!sent && job > 0) {
    const bool stopping = StopIsPending();
    CupsConnection server(stopping ? kCupsCancelAfterStopMs : kCupsBoundMs, !stopping);
    if (http_t* http = server.Open()) cupsCancelJob2(http, name.c_str(), job, 0);
  }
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
