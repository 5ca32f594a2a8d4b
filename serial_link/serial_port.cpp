#include "serial_link/serial_port.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/program_state.h"
#include "platform/host.h"
#include "platform/serial_device.h"

namespace {

constexpr std::size_t kMaxTextLength = 80;
// A programmer that is missing or switched off must not hold the program:
// a transfer is given up once nothing has moved for this long, or CTS has
// stayed low for this long.
constexpr std::int64_t kStallBoundMs = 10000;
constexpr std::int64_t kCtsBoundMs = 10000;
// A device that cannot tell what it still holds, with its buffer full: a
// bridge frees room in large steps (a pty pair joined by socat 12 KB at a
// time), so a slow one shows no movement for long stretches.
constexpr std::int64_t kBlindStallBoundMs = 60000;
// Where the device tells its queue: about a second of line time in it, so
// that the dots follow what has left.
constexpr int kQueueAllowance = platform::kLineBytesPerSecond;
// Where it cannot tell: the line's rate, this far ahead at most.
constexpr std::int64_t kPaceLeadMs = 20;
// A byte takes 1042 us on the line at 9600 baud, and most waits are for
// the one just written to leave: sleep through most of it at once, then
// poll finely for its end, so the line stays busy for a few wake-ups a
// byte. Longer waits (CTS low) poll every millisecond; a full queue drains
// ten bytes in 10 ms.
constexpr int kFirstPauseUs = 900;
constexpr int kFinePolls = 8;
constexpr int kFinePauseUs = 50;
constexpr int kCoarsePauseUs = 1000;
constexpr int kQueueFullPauseUs = 10000;

std::string portName;
bool portOpen = false;

platform::SerialDevice& Device() { return platform::CurrentSerialDevice(); }
platform::Host& Host() { return platform::CurrentHost(); }

void ReleasePort(bool discardOutput) {
  if (!portOpen) return;
  portOpen = false;
  Device().Close(discardOutput);
}

// Runs one device operation; a device that fails ends the transfer.
template <typename Operation>
auto OnDevice(Operation operation) {
  try {
    return operation();
  } catch (const platform::SerialDeviceError&) {
    AbandonTransfer();
  }
}

// The line's own rate, for a device that cannot tell what it still holds:
// the bytes handed over since the line last ran dry, against the time.
class LinePace {
 public:
  void Restart() { bytes_ = 0; }

  // How long the next byte must wait, in ms; 0: it may go now.
  std::int64_t WaitMs(std::int64_t now) const {
    if (bytes_ == 0) return 0;
    const std::int64_t lead = startMs_ + LineMs(bytes_) - now;
    return lead > kPaceLeadMs ? lead - kPaceLeadMs / 2 : 0;
  }

  void Sent(std::int64_t now) {
    // Time the line stood idle gives no credit.
    if (bytes_ == 0 || startMs_ + LineMs(bytes_) < now) {
      startMs_ = now;
      bytes_ = 0;
    }
    ++bytes_;
  }

 private:
  static std::int64_t LineMs(std::int64_t bytes) {
    return bytes * 1000 / platform::kLineBytesPerSecond;
  }

  std::int64_t startMs_ = 0;
  std::int64_t bytes_ = 0;
};

LinePace pace;

// When the line last moved and since when CTS has been low; gives the
// transfer up when either has lasted too long.
class StallWatch {
 public:
  StallWatch() : movedAtMs_(Host().NowMs()) {}

  // queued: the device's queue, or kQueueUnknown (not told, or not read
  // while CTS is low). False once a bound has run out.
  bool Within(bool clearToSend, int queued, bool blindFull) {
    const std::int64_t now = Host().NowMs();
    if (clearToSend) {
      ctsLowSinceMs_ = -1;
    } else if (ctsLowSinceMs_ < 0) {
      ctsLowSinceMs_ = now;
    }
    if (queued >= 0) {
      if (lastQueued_ >= 0 && queued < lastQueued_) movedAtMs_ = now;
      lastQueued_ = queued;
    }
    const std::int64_t bound = blindFull ? kBlindStallBoundMs : kStallBoundMs;
    return now - movedAtMs_ < bound && (ctsLowSinceMs_ < 0 || now - ctsLowSinceMs_ < kCtsBoundMs);
  }

 private:
  std::int64_t movedAtMs_;
  std::int64_t ctsLowSinceMs_ = -1;
  int lastQueued_ = platform::kQueueUnknown;
};

// The pauses of one wait, short at first.
class PollPauses {
 public:
  explicit PollPauses(bool checkStop) : checkStop_(checkStop) {}

  void Next() {
    if (polls_ <= kFinePolls) {
      Device().Pause(polls_++ == 0 ? kFirstPauseUs : kFinePauseUs);
      return;
    }
    Long(kCoarsePauseUs);
  }

  void Long(int microseconds) {
    // A Ctrl+C, SIGTERM or hang-up during a long wait ends the program; the
    // keys typed meanwhile are kept for the main menu.
    if (checkStop_) {
      platform::StopIsPending();
      CheckStop();
    }
    Device().Pause(microseconds);
  }

 private:
  bool checkStop_;
  int polls_ = 0;
};

// CTS read anew right before each try; then room in the device and, where
// it tells its queue, no more than the allowance in it, or else its
// transmitter idle and the line's rate kept.
void SendByte(std::uint8_t byte) {
  StallWatch watch;
  PollPauses pauses(true);
  for (;;) {
    const std::int64_t now = Host().NowMs();
    const bool clearToSend =
        OnDevice([] { return (Device().ModemStatus() & platform::kModemClearToSend) != 0; });
    int queued = platform::kQueueUnknown;
    bool room = false;
    std::int64_t paceMs = 0;
    if (clearToSend) {
      const std::uint8_t status = OnDevice([] { return Device().LineStatus(); });
      queued = OnDevice([] { return Device().OutputQueued(); });
      room = (status & platform::kLineHoldingEmpty) != 0;
      bool ready = room;
      if (queued >= 0) {
        ready = ready && queued < kQueueAllowance;
      } else {
        paceMs = pace.WaitMs(now);
        ready = ready && (status & platform::kLineShiftEmpty) != 0 && paceMs == 0;
      }
      if (ready && OnDevice([&] { return Device().WriteByte(byte); })) {
        pace.Sent(now);
        return;
      }
    }
    if (!watch.Within(clearToSend, queued, clearToSend && queued < 0 && !room)) AbandonTransfer();
    if (paceMs > 0) {
      pauses.Long(static_cast<int>(paceMs * 1000));
    } else if (clearToSend && (!room || queued >= kQueueAllowance)) {
      pauses.Long(kQueueFullPauseUs);
    } else {
      pauses.Next();
    }
  }
}

// Until all that was handed over has left the port (where the device
// cannot tell: until its transmitter is idle); false when nothing moved
// within the bound.
bool AwaitDrained(bool checkStop) {
  PollPauses pauses(checkStop);
  StallWatch watch;
  for (;;) {
    const int queued = Device().OutputQueued();
    if (queued == 0) return true;
    if (queued < 0 && (Device().LineStatus() & platform::kLineShiftEmpty) != 0) return true;
    if (!watch.Within(true, queued, false)) return false;
    if (queued > 1) {
      pauses.Long(kQueueFullPauseUs);
    } else {
      pauses.Next();
    }
  }
}

// A wait that a stop may end: the program is ending then, so the port goes
// at once, with whatever it still holds.
template <typename Wait>
void WaitOnTheLine(Wait wait) {
  try {
    wait();
  } catch (const LinkFailure&) {
    throw;
  } catch (...) {
    ReleasePort(true);
    throw;
  }
}

}  // namespace

void InitSerialPort() {
  ReleasePort(true);
  portName = SerialDeviceName;
}

const std::string& SerialPortName() { return portName; }

void OpenSerialPort() {
  ReleasePort(true);
  if (!Device().Open(portName)) throw LinkFailure{LinkStatus::PortUnavailable};
  portOpen = true;
  pace.Restart();
}

void DrainSerialPort() {
  WaitOnTheLine([] {
    if (!OnDevice([] { return AwaitDrained(true); })) AbandonTransfer();
  });
}

void CloseSerialPort() {
  if (!portOpen) return;
  // Let the last bytes leave before the modem lines drop, within the bound.
  // Called on every way out of a transfer, so it neither throws nor stops.
  bool drained = false;
  try {
    drained = AwaitDrained(false);
  } catch (const platform::SerialDeviceError&) {
  }
  ReleasePort(!drained);
}

[[noreturn]] void AbandonTransfer() {
  ReleasePort(true);
  throw LinkFailure{LinkStatus::NoResponse};
}

void SendText(std::string_view text) {
  text = text.substr(0, kMaxTextLength);
  if (text.empty()) return;
  WaitOnTheLine([text] {
    // Sending is a wait on the line: show what the screen has gained, the
    // progress dots above all.
    Host().Present();
    for (char c : text) SendByte(static_cast<std::uint8_t>(c));
  });
}

bool ReceivedByteWaiting() {
  return OnDevice([] { return (Device().LineStatus() & platform::kLineDataReady) != 0; });
}

std::uint8_t TakeReceivedByte() {
  return OnDevice([] { return Device().ReadByte(); });
}
