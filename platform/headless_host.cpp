/*
 * Plays a scripted keyboard against a virtual clock, so that only waits on a real descriptor take
 * real time. Key polls, key reads and device waits look first for a Ctrl+C at the front of the
 * script and turn it into a stop request. Screens and delays are recorded along the way for a test
 * to compare.
 */
#include "platform/headless_host.h"

#include <poll.h>

#include <utility>

#include "platform/program_end.h"
#include "platform/video.h"

namespace platform {

HeadlessHost::HeadlessHost() { ResetVideo(); }

void HeadlessHost::Type(std::string_view text) {
  for (char c : text) keys.push_back(static_cast<std::uint8_t>(c));
}

// Ctrl+C reaches the program as a break request, never as a key.
bool HeadlessHost::TakeBreak() {
  if (keys.empty() || keys.front() != 3) return false;
  // Keys scripted behind the Ctrl+C are dropped with it.
  keys.clear();
  stop = StopRequest::Break;
  return true;
}

bool HeadlessHost::KeyWaiting() {
  ++presents;
  if (TakeBreak()) return true;
  if (!keys.empty()) {
    idlePolls_ = 0;
    return true;
  }
  // Each empty poll counts as 1 ms, so with the limit at 100000 a loop sees 100 virtual seconds
  // pass before it is taken to be stuck.
  nowUs += 1000;  // a polling loop lets time pass
  if (++idlePolls_ >= idlePollLimit) throw KeysExhausted{};
  return false;
}

std::uint8_t HeadlessHost::ReadKeyByte() {
  ++presents;
  if (keepScreens) screensAtKeys.push_back(Video);
  // Emptied before it runs, so that the hook may set a new one for the following read.
  if (beforeNextKey) std::exchange(beforeNextKey, nullptr)();
  idlePolls_ = 0;
  if (TakeBreak()) return 0;
  if (keys.empty() && stopWhenKeysRunOut != StopRequest::None) {
    stop = stopWhenKeysRunOut;
    return 0;
  }
  if (keys.empty()) throw KeysExhausted{};
  std::uint8_t k = keys.front();
  keys.pop_front();
  return k;
}

bool HeadlessHost::WaitForDevice(int fd, short events, int timeoutMs) {
  ++presents;
  if (TakeBreak() || stop != StopRequest::None) return false;
  if (fd < 0) {
    // No key comes while the script is empty: a wait for one lasts its time.
    if (keys.empty() && timeoutMs > 0) nowUs += static_cast<std::int64_t>(timeoutMs) * 1000;
    return false;
  }
  struct pollfd device {
    fd, events, 0
  };
  return poll(&device, 1, timeoutMs) > 0;
}

void HeadlessHost::Delay(int ms) {
  ++presents;
  delays.push_back(ms);
  if (keepScreens) screensAtDelays.push_back(Video);
  if (ms > 0) nowUs += static_cast<std::int64_t>(ms) * 1000;
}

void HeadlessHost::Sleep(int microseconds) {
  if (microseconds > 0) nowUs += microseconds;
}

}  // namespace platform
