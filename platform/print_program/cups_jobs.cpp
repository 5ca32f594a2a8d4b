// The CUPS side of km3712-print: the destination as `lp` finds it (named,
// with an instance, PRINTER, LPDEST, the lpoptions default), whether it takes
// jobs now and why not, what it takes (a PDF, text, or anything raw), and
// one job of one document with the destination's own options. The job goes
// as one Print-Job request: a job that breaks off before the document is
// whole never exists on the server, so there is nothing to cancel when the
// caller gives up on it.
#include <cups/cups.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cups_reasons.h"
#include "platform/print_program/print_program.h"

namespace print_program {

namespace {

constexpr const char* kJobTitle = "KM3712 kanaallijst";
constexpr const char* kPdfFormat = "application/pdf";
// The type CUPS passes to the printer as it is.
constexpr const char* kRawFormat = "application/vnd.cups-raw";
constexpr std::size_t kChunk = 16384;
constexpr double kLeastMarginPt = 10 * 72 / 25.4;

// Never a password question: it would read the keyboard behind the screen's
// back, and wait for good.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// The server as the user set it: a socket's path, or host and port.
std::string ServerShown() {
  const std::string server = cupsServer();
  return server.starts_with('/') ? server : server + ":" + std::to_string(ippPort());
}

// The server's own words for a stopped or refusing queue, in English, which
// the reason already says; only a message the administrator gave is added.
bool SaysOnlyTheState(std::string_view message) {
  return message == "Paused" || message == "Rejecting Jobs";
}

// A destination found on the print server, with its description.
class Destination {
 public:
  Destination() = default;
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;
  ~Destination() {
    if (info_ != nullptr) cupsFreeDestInfo(info_);
    if (dest_ != nullptr) cupsFreeDests(1, dest_);
    if (http_ != nullptr) httpClose(http_);
  }

  // The server reached and the destination found; NotReady with the reason
  // when either fails.
  Status Find(const std::string& wanted, std::string& reason);
  // Whether it takes a job now; NotReady with the reason when it does not.
  Status TakesJobs(std::string& reason);
  // The raw queue: no driver, the bytes reach the printer as they are.
  bool Raw() const { return raw_; }
  bool Takes(std::string_view format) const;
  // The sheet of the destination's medium (its lpoptions or its default),
  // inside the printable area it reports.
  Sheet PaperSheet(std::string& warning);
  Status Send(std::string_view format, std::string_view document, std::string& reason);
  const std::string& Shown() const { return shown_; }

 private:
  std::string Uri() const;

  http_t* http_ = nullptr;
  cups_dest_t* dest_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
  std::string shown_;
  std::vector<std::string> formats_;
  bool raw_ = false;
};

Status Destination::Find(const std::string& wanted, std::string& reason) {
  cupsSetPasswordCB2(NoPassword, nullptr);
  const char* server = cupsServer();
  http_ = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
  if (http_ == nullptr) {
    reason = "de printserver is niet bereikbaar (" + ServerShown() + ")";
    return NotReady;
  }
  Progress();
  std::string name = wanted;
  std::string instance;
  if (const std::size_t slash = wanted.find('/'); slash != std::string::npos) {
    name = wanted.substr(0, slash);
    instance = wanted.substr(slash + 1);
  }
  dest_ = cupsGetNamedDest(http_, name.empty() ? nullptr : name.c_str(),
                           instance.empty() ? nullptr : instance.c_str());
  Progress();
  if (dest_ == nullptr) {
    if (name.empty()) {
      reason = "er is geen standaardprinter (lpoptions -d, PRINTER of de printserver)";
    } else if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
               cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
      reason = "de printserver antwoordt: " + std::string(cupsLastErrorString());
    } else {
      // As with lp, an instance that lpoptions lacks is the queue itself:
      // what does not exist is the queue.
      reason = "de printer " + Quoted(name) + " bestaat niet";
    }
    return NotReady;
  }
  shown_ = dest_->instance != nullptr ? std::string(dest_->name) + "/" + dest_->instance
                                      : std::string(dest_->name);
  return Done;
}

std::string Destination::Uri() const {
  // The queue's own address as the server gave it, else the local form.
  if (const char* own = cupsGetOption("printer-uri-supported", dest_->num_options, dest_->options))
    return own;
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", dest_->name);
  return uri;
}

Status Destination::TakesJobs(std::string& reason) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, Uri().c_str());
  static const char* const kAttributes[] = {"printer-state", "printer-is-accepting-jobs",
                                            "printer-state-reasons", "printer-state-message",
                                            "document-format-supported"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
  ipp_t* response = cupsDoRequest(http_, request, "/");
  Progress();
  const std::string queue = Quoted(dest_->name);
  if (response == nullptr || ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    reason = "de printserver antwoordt over " + queue + ": " + cupsLastErrorString();
    ippDelete(response);
    return NotReady;
  }
  std::string message;
  if (ipp_attribute_t* text = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
    if (const char* value = ippGetString(text, 0, nullptr);
        value != nullptr && *value != '\0' && !SaysOnlyTheState(value))
      message = std::string(" (") + value + ")";
  if (ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
      state != nullptr && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED)
    reason = "de printer " + queue + " is uitgeschakeld" + message;
  else if (ipp_attribute_t* accepting =
               ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
           accepting != nullptr && ippGetBoolean(accepting, 0) == 0)
    reason = "de printer " + queue + " weigert opdrachten" + message;
  else if (ipp_attribute_t* reasons =
               ippFindAttribute(response, "printer-state-reasons", IPP_TAG_ZERO))
    for (int i = 0; reason.empty() && i < ippGetCount(reasons); ++i) {
      const char* said = ippGetString(reasons, i, nullptr);
      if (said != nullptr && platform::CupsReasonStopsPrinting(said))
        reason = "de printer " + queue + " meldt " + said + message;
    }
  if (ipp_attribute_t* formats =
          ippFindAttribute(response, "document-format-supported", IPP_TAG_MIMETYPE))
    for (int i = 0; i < ippGetCount(formats); ++i)
      if (const char* format = ippGetString(formats, i, nullptr)) formats_.emplace_back(format);
  ippDelete(response);
  if (!reason.empty()) return NotReady;

  // The server's own mark of a queue without a driver: it holds no PPD
  // for it, and passes every job's bytes to the printer as they are.
  FILE* sink = std::fopen("/dev/null", "we");
  if (sink == nullptr) {
    reason = "/dev/null kan niet worden geopend";
    return Failed;
  }
  char resource[HTTP_MAX_URI];
  std::snprintf(resource, sizeof resource, "/printers/%s.ppd", dest_->name);
  const http_status_t status = cupsGetFd(http_, resource, fileno(sink));
  std::fclose(sink);
  Progress();
  // The server may close the connection after an error page; the job's
  // request must not start on a connection that is going away.
  httpClose(http_);
  http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                       nullptr);
  if (http_ == nullptr) {
    reason = "de printserver is niet meer bereikbaar (" + ServerShown() + ")";
    return NotReady;
  }
  if (status != HTTP_STATUS_OK && status != HTTP_STATUS_NOT_FOUND) {
    reason = "de printserver geeft de driver van " + queue + " niet: " + httpStatus(status);
    return NotReady;
  }
  raw_ = status == HTTP_STATUS_NOT_FOUND;
  return Done;
}

bool Destination::Takes(std::string_view format) const {
  for (const std::string& taken : formats_)
    if (taken == format) return true;
  return false;
}

Sheet Destination::PaperSheet(std::string& warning) {
  if (info_ == nullptr) info_ = cupsCopyDestInfo(http_, dest_);
  Progress();
  std::string media;
  if (const char* named = cupsGetOption("media", dest_->num_options, dest_->options))
    media = std::string(named).substr(0, std::string(named).find(','));
  cups_size_t size{};
  bool found = false;
  if (info_ != nullptr)
    found = media.empty()
                ? cupsGetDestMediaDefault(http_, dest_, info_, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0
                : cupsGetDestMediaByName(http_, dest_, info_, media.c_str(),
                                         CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0;
  Sheet sheet;
  if (found && size.width > 0 && size.length > 0) {
    // Hundredths of a millimetre.
    auto points = [](int value) { return value * 72.0 / 2540.0; };
    sheet = Sheet{points(size.width), points(size.length), points(size.left),
                  points(size.right), points(size.top),    points(size.bottom)};
  } else if (media.empty() || !NamedSheet(media, sheet)) {
    if (!media.empty())
      warning = "papierformaat '" + media + "' van " + Quoted(shown_) + " is onbekend";
    std::string systemWarning;
    sheet = SystemSheet(systemWarning);
    if (warning.empty()) warning = systemWarning;
  }
  for (double* margin : {&sheet.left, &sheet.right, &sheet.top, &sheet.bottom})
    if (*margin < kLeastMarginPt) *margin = kLeastMarginPt;
  return sheet;
}

Status Destination::Send(std::string_view format, std::string_view document, std::string& reason) {
  ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, Uri().c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kJobTitle);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
               std::string(format).c_str());
  // The destination's options as lp applies them (copies, sides, media,
  // ...), without the printer's own description.
  int count = 0;
  cups_option_t* options = nullptr;
  for (int i = 0; i < dest_->num_options; ++i) {
    const std::string_view name = dest_->options[i].name;
    if (name.starts_with("printer-") || name.starts_with("marker-") || name == "device-uri")
      continue;
    count = cupsAddOption(dest_->options[i].name, dest_->options[i].value, count, &options);
  }
  cupsEncodeOptions2(request, count, options, IPP_TAG_OPERATION);
  cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
  cupsFreeOptions(count, options);

  char resource[HTTP_MAX_URI];
  std::snprintf(resource, sizeof resource, "/printers/%s", dest_->name);
  // The length of the whole body: the request and the document after it.
  http_status_t status =
      cupsSendRequest(http_, request, resource, ippLength(request) + document.size());
  for (std::size_t done = 0; status == HTTP_STATUS_CONTINUE && done < document.size();) {
    const std::size_t n = std::min(kChunk, document.size() - done);
    status = cupsWriteRequestData(http_, document.data() + done, n);
    done += n;
    Progress();
  }
  ippDelete(request);
  ipp_t* response = status == HTTP_STATUS_CONTINUE ? cupsGetResponse(http_, resource) : nullptr;
  Progress();
  const bool answered = response != nullptr;
  const ipp_status_t answer = answered ? ippGetStatusCode(response) : cupsLastError();
  ippDelete(response);
  if (answered && answer <= IPP_STATUS_OK_EVENTS_COMPLETE) return Done;
  const std::string queue = Quoted(shown_);
  if (answer == IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED && format == kPdfFormat)
    reason = "de printer " + queue + " neemt geen PDF aan; --print-format=raw stuurt de bytes";
  else if (answer == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
    reason = "de printer " + queue + " weigert opdrachten";
  else if (!answered && status != HTTP_STATUS_CONTINUE)
    reason = "de printserver nam de opdracht niet aan: " + std::string(httpStatus(status));
  else
    reason = "de printserver nam de opdracht niet aan: " + std::string(cupsLastErrorString());
  return Failed;
}

}  // namespace

Status CheckReady(const std::string& destination, std::string& reason) {
  Destination dest;
  if (const Status found = dest.Find(destination, reason); found != Done) return found;
  return dest.TakesJobs(reason);
}

Status PrintOnQueue(const std::string& destination, Format format, std::string_view printout,
                    const std::string& subject, std::string& reason, std::string& warning) {
  Destination dest;
  if (Status found = dest.Find(destination, reason); found != Done) return found;
  if (Status ready = dest.TakesJobs(reason); ready != Done) return ready;
  bool pdf = format == Format::Pdf;
  if (format == Format::Auto && !dest.Raw()) {
    // A PDF where the queue takes one; the printout's own bytes where it
    // takes text and no PDF (a text-only or dot-matrix driver).
    if (dest.Takes(kPdfFormat)) {
      pdf = true;
    } else if (!dest.Takes("text/plain")) {
      reason = "de printer " + Quoted(dest.Shown()) +
               " neemt geen PDF en geen tekst aan; --print-format=raw stuurt de bytes";
      return Failed;
    }
  }
  if (!pdf) return dest.Send(kRawFormat, printout, reason);
  // The whole document is made before the job is: a PDF that cannot be
  // made leaves nothing on the server.
  std::string document;
  if (!MakePdf(printout, subject, dest.PaperSheet(warning), document, reason)) return Failed;
  return dest.Send(kPdfFormat, document, reason);
}

}  // namespace print_program
