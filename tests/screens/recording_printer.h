// The printer the screen tests swap in: answers Ready as told, keeps every
// job, and can fail a job part of the way through, with a reason.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

class RecordingPrinter : public platform::Printer {
 public:
  bool Ready() override {
    ++readyChecks;
    reason_ = ready ? std::string() : reason;
    return ready;
  }
  bool Print(std::string_view bytes) override {
    if (failAfter && *failAfter < bytes.size()) {
      cancelled.emplace_back(bytes.substr(0, *failAfter));
      reason_ = reason;
      return false;
    }
    jobs.emplace_back(bytes);
    reason_.clear();
    return true;
  }

  bool ready = true;
  std::string reason;  // given with a Ready or Print that answers false
  // A job fails once this many of its bytes have gone through.
  std::optional<std::size_t> failAfter;
  int readyChecks = 0;
  std::vector<std::string> jobs;       // every job that went through whole
  std::vector<std::string> cancelled;  // what failed jobs had sent before they failed
};
