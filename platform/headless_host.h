// The host of the tests: keys from a script, a clock that does not sleep, a
// speaker that records. When the script runs out while the program waits for
// a key, it throws KeysExhausted so the test can look at the screen.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/video.h"

namespace platform {

class HeadlessHost : public Host {
 public:
  HeadlessHost();

  // Script helpers: ordinary characters, and extended keys as 0 + scan code.
  void Type(std::string_view text);
  void Key(std::uint8_t code) { keys.push_back(code); }
  void Extended(std::uint8_t scan) {
    keys.push_back(0);
    keys.push_back(scan);
  }

  void Present() override { ++presents; }
  bool KeyWaiting() override;
  std::uint8_t ReadKeyByte() override;
  void FlushKeys() override { keys.clear(); }
  StopRequest PendingStop() override { return stop; }
  // A real device waits as it would; keys and requests come from the script.
  bool WaitForDevice(int fd, short events, int timeoutMs) override;
  void Delay(int ms) override;
  std::int64_t NowMs() override { return nowUs / 1000; }
  void Sleep(int microseconds) override;
  void Bell() override { ++bells; }
  void Sound(int hz) override { sounds.push_back(hz); }
  void NoSound() override { sounds.push_back(0); }
  Date Today() override { return today; }
  bool ColourDisplay() override { return colour; }
  void Shutdown() override { ++shutdowns; }

  std::deque<std::uint8_t> keys;
  StopRequest stop = StopRequest::None;
  // When set, running out of keys raises this request (a hang-up, say)
  // instead of throwing KeysExhausted.
  StopRequest stopWhenKeysRunOut = StopRequest::None;
  Date today{21, 12, 1993};
  bool colour = true;
  std::int64_t nowUs = 0;   // the virtual clock
  std::vector<int> delays;  // every Delay, in ms
  std::vector<int> sounds;  // every Sound in hz, NoSound as 0
  int bells = 0;
  int presents = 0;
  int shutdowns = 0;
  // Key polls with nothing waiting, in a row, after which a polling loop
  // counts as waiting for good.
  int idlePollLimit = 100000;

  // When set, a copy of the screen is kept at every key read and every
  // Delay, so that a test can read a screen the program has drawn over
  // since.
  bool keepScreens = false;
  std::vector<VideoState> screensAtKeys;    // as each key read began
  std::vector<VideoState> screensAtDelays;  // one for each entry of delays
  // Runs at the next key read, once: a test fills the program's state after
  // start-up has reset it.
  std::function<void()> beforeNextKey;

 private:
  bool TakeBreak();
  int idlePolls_ = 0;
};

}  // namespace platform
