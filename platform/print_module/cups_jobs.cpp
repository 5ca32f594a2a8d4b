// The CUPS side of the print module: what a destination is and whether it
// takes jobs, and one job of one document. Every wait is bounded, by a
// deadline for the whole exchange and by the program's request to stop.
#include <cups/cups.h>
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/cups_reasons.h"
#include "platform/print_module_abi.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait on the print server looks for a request to stop.
constexpr double kPauseSeconds = 0.1;
// Once the program is to end, a job that broke off still gets this long to
// be cancelled.
constexpr int kCancelAfterStopMs = 500;

int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

bool StopPending(const KmPrintHooks* hooks) {
  return hooks != nullptr && hooks->stopPending != nullptr && hooks->stopPending() != 0;
}

bool WaitFd(const KmPrintHooks* hooks, int fd, short events, int ms) {
  if (hooks != nullptr && hooks->waitForFd != nullptr) return hooks->waitForFd(fd, events, ms) != 0;
  struct pollfd device {
    fd, events, 0
  };
  return poll(&device, 1, ms) > 0;
}

// Into a field of KmQueueInfo, cut to its size.
template <std::size_t N>
void Copy(char (&out)[N], const char* text) {
  std::snprintf(out, N, "%s", text != nullptr ? text : "");
}

// Never a password question: it would read the keyboard behind the screen's
// back, and wait for good.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// One connection to the print server on which every wait is bounded.
class Connection {
 public:
  Connection(const KmPrintHooks* hooks, int boundMs, bool heedStop)
      : hooks_(hooks), deadline_(Clock::now() + milliseconds(boundMs)), heedStop_(heedStop) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (http_ != nullptr) httpClose(http_);
    httpAddrFreeList(addresses_);
  }

  // nullptr when the server cannot be reached in time.
  http_t* Open();

 private:
  static int KeepWaiting(http_t*, void* self) {
    return static_cast<Connection*>(self)->MayWait() ? 1 : 0;
  }
  bool MayWait() { return !(heedStop_ && StopPending(hooks_)) && Clock::now() < deadline_; }
  bool ServerAnswers();

  const KmPrintHooks* hooks_;
  Clock::time_point deadline_;
  bool heedStop_;
  http_addrlist_t* addresses_ = nullptr;
  http_t* http_ = nullptr;
};

http_t* Connection::Open() {
  cupsSetPasswordCB2(NoPassword, nullptr);
  const char* server = cupsServer();
  addresses_ = httpAddrGetList(server, AF_UNSPEC, std::to_string(ippPort()).c_str());
  if (addresses_ == nullptr || !ServerAnswers()) return nullptr;
  // A connection made but not yet opened, so that its waits are bounded
  // from the first one.
  http_ = httpConnect2(server, ippPort(), addresses_, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
  if (http_ == nullptr) return nullptr;
  httpSetTimeout(http_, kPauseSeconds, KeepWaiting, this);
  const int left = MsUntil(deadline_);
  if (left == 0 || httpReconnect2(http_, left, nullptr) != 0) return nullptr;
  return http_;
}

// The library's connect cannot be cut short by a key, so a connect of our
// own finds first whether the server takes connections at all.
bool Connection::ServerAnswers() {
  for (http_addrlist_t* a = addresses_; a != nullptr; a = a->next) {
    const int fd = socket(a->addr.addr.sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    bool connected =
        connect(fd, &a->addr.addr, static_cast<socklen_t>(httpAddrLength(&a->addr))) == 0;
    if (!connected && errno == EINPROGRESS) {
      while (MayWait()) {
        if (!WaitFd(hooks_, fd, POLLOUT, MsUntil(deadline_))) continue;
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

std::string QueueUri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", name.c_str());
  return uri;
}

// Whether the queue takes jobs now (not stopped, accepting, no reason given
// that keeps it from printing), and its default medium.
bool QueueTakesJobs(http_t* http, const std::string& name, KmQueueInfo* info) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               QueueUri(name).c_str());
  static const char* const kAttributes[] = {"printer-state", "printer-is-accepting-jobs",
                                            "printer-state-reasons", "media-default"};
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
      ready = reason == nullptr || !platform::CupsReasonStopsPrinting(reason);
    }
  if (ipp_attribute_t* media = ippFindAttribute(response, "media-default", IPP_TAG_ZERO))
    Copy(info->media, ippGetString(media, 0, nullptr));
  ippDelete(response);
  return ready;
}

// The server's own test of a queue without a driver: it holds no PPD for
// it, and passes every job's bytes to the printer as they are.
bool QueueIsRaw(http_t* http, const std::string& name, bool& raw) {
  FILE* sink = std::fopen("/dev/null", "we");
  if (sink == nullptr) return false;
  char resource[HTTP_MAX_URI];
  std::snprintf(resource, sizeof resource, "/printers/%s.ppd", name.c_str());
  const http_status_t status = cupsGetFd(http, resource, fileno(sink));
  std::fclose(sink);
  if (status == HTTP_STATUS_OK) {
    raw = false;
    return true;
  }
  if (status == HTTP_STATUS_NOT_FOUND) {
    raw = true;
    return true;
  }
  return false;
}

// The server's answer to the document. Not the library's last error, as
// cupsFinishDocument gives: an answer that never came leaves that at the
// success of the request before.
bool DocumentTaken(http_t* http, const char* queue) {
  char resource[HTTP_MAX_URI];
  std::snprintf(resource, sizeof resource, "/printers/%s", queue);
  ipp_t* response = cupsGetResponse(http, resource);
  if (response == nullptr) return false;
  const bool taken = ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  ippDelete(response);
  return taken;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int km_print_abi_version(void) {
  return KM_PRINT_ABI_VERSION;
}

__attribute__((visibility("default"))) int km_print_cups_query(const KmPrintHooks* hooks,
                                                               const char* destination, int boundMs,
                                                               KmQueueInfo* info) {
  *info = KmQueueInfo{};
  Connection server(hooks, boundMs, true);
  http_t* http = server.Open();
  if (http == nullptr) return 0;
  std::string name = destination != nullptr ? destination : "";
  if (name.empty()) {
    // The user's default as every client finds it: the environment, the
    // lpoptions files, then the server.
    cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (dest == nullptr) return 0;
    name = dest->name;
    cupsFreeDests(1, dest);
  }
  if (name.size() >= sizeof info->name || !QueueTakesJobs(http, name, info)) return 0;
  bool raw = false;
  if (!QueueIsRaw(http, name, raw)) return 0;
  info->raw = raw ? 1 : 0;
  Copy(info->name, name.c_str());
  return 1;
}

// The document goes over a connection of its own: when it breaks off, that
// connection is dropped and the job is cancelled over a new one.
__attribute__((visibility("default"))) int km_print_cups_send(const KmPrintHooks* hooks,
                                                              const char* queue, const char* title,
                                                              const char* format, const void* data,
                                                              size_t size, int boundMs) {
  int job = 0;
  bool sent = false;
  {
    Connection server(hooks, boundMs, true);
    http_t* http = server.Open();
    if (http == nullptr) return 0;
    job = cupsCreateJob(http, queue, title, 0, nullptr);
    if (job > 0 && cupsStartDocument(http, queue, job, title, format, 1) == HTTP_STATUS_CONTINUE) {
      sent = cupsWriteRequestData(http, static_cast<const char*>(data), size) ==
                 HTTP_STATUS_CONTINUE &&
             DocumentTaken(http, queue);
    }
  }
  if (!sent && job > 0) {
    const bool stopping = StopPending(hooks);
    Connection server(hooks, stopping ? kCancelAfterStopMs : boundMs, !stopping);
    if (http_t* http = server.Open()) cupsCancelJob2(http, queue, job, 0);
  }
  return sent ? 1 : 0;
}

}  // extern "C"
