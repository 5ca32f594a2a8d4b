// Which printer-state-reasons keep a CUPS destination from printing. Pure,
// so that the print program and the unit tests share it.
#pragma once

#include <string_view>

namespace platform {

// "paused", "offline-report", the media-empty and media-needed families and
// every "-error".
inline bool CupsReasonStopsPrinting(std::string_view reason) {
  return reason == "paused" || reason == "offline-report" || reason.starts_with("media-empty") ||
         reason.starts_with("media-needed") || reason.ends_with("-error");
}

}  // namespace platform
