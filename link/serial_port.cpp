#include "link/serial_port.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/program_state.h"
#include "link/programmer.h"
#include "platform/host.h"
#include "platform/serial_device.h"

namespace {

constexpr std::size_t kMaxTextLength = 80;
// How long one byte may wait for CTS and the idle transmitter together. A
// programmer that is missing or switched off must not hold the program.
constexpr std::int64_t kByteBoundMs = 10000;
// A byte takes 1042 us on the line at 9600 baud, and most waits are for
// the one just written to leave: sleep through most of it at once, then
// poll finely for its end, so the line stays busy for a few wake-ups a
// byte. Longer waits (CTS low) poll every millisecond.
constexpr int kFirstPauseUs = 900;
constexpr int kFinePolls = 8;
constexpr int kFinePauseUs = 50;
constexpr int kCoarsePauseUs = 1000;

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

class BoundedWait {
 public:
  BoundedWait(std::int64_t boundMs, bool checkStop)
      : deadline_(Host().NowMs() + boundMs), checkStop_(checkStop) {}

  bool TimeLeft() { return Host().NowMs() < deadline_; }

  void Pause() {
    if (polls_ <= kFinePolls) {
      Device().Pause(polls_++ == 0 ? kFirstPauseUs : kFinePauseUs);
      return;
    }
    if (checkStop_) CheckStop();  // a Ctrl+C or SIGTERM during a long wait ends the program
    Device().Pause(kCoarsePauseUs);
  }

 private:
  std::int64_t deadline_;
  bool checkStop_;
  int polls_ = 0;
};

// Clear to send and the transmitter idle, read anew right before each try.
void SendByte(std::uint8_t byte) {
  BoundedWait wait(kByteBoundMs, true);
  for (;;) {
    if (OnDevice([&] {
          return (Device().ModemStatus() & platform::kModemClearToSend) != 0 &&
                 (Device().LineStatus() & platform::kLineTransmitterIdle) ==
                     platform::kLineTransmitterIdle &&
                 Device().WriteByte(byte);
        }))
      return;
    if (!wait.TimeLeft()) AbandonTransfer();
    wait.Pause();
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
}

void CloseSerialPort() {
  if (!portOpen) return;
  // Let the last bytes leave before the modem lines drop, within the bound.
  // Called on every way out of a transfer, so it neither throws nor stops.
  bool drained = false;
  try {
    BoundedWait wait(kByteBoundMs, false);
    for (;;) {
      if ((Device().LineStatus() & platform::kLineTransmitterIdle) ==
          platform::kLineTransmitterIdle) {
        drained = true;
        break;
      }
      if (!wait.TimeLeft()) break;
      wait.Pause();
    }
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
  try {
    // Sending is a wait on the line: show what the screen has gained, the
    // progress dots above all.
    Host().Present();
    for (char c : text) SendByte(static_cast<std::uint8_t>(c));
  } catch (const LinkFailure&) {
    throw;
  } catch (...) {
    // The program is ending while it waits: let the port go at once, with
    // whatever it still holds.
    ReleasePort(true);
    throw;
  }
}

bool ReceivedByteWaiting() {
  return OnDevice([] { return (Device().LineStatus() & platform::kLineDataReady) != 0; });
}

std::uint8_t TakeReceivedByte() {
  return OnDevice([] { return Device().ReadByte(); });
}
