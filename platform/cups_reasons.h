// Which printer-state-reasons keep a CUPS destination from printing. Pure,
// so that the print module and the unit tests share it.
#pragma once

#include <string_view>

namespace platform {

// "paused", "offline-report", the media-empty and media-needed families and
// every "-error".
inline bool CupsReasonStopsPrinting(std::string_view reason) {
  auto startsWith = [&](std::string_view head) { return reason.substr(0, head.size()) == head; };
  return reason == "paused" || reason == "offline-report" || startsWith("media-empty") ||
         startsWith("media-needed") ||
         (reason.size() >= 6 && reason.substr(reason.size() - 6) == "-error");
}

}  // namespace platform
