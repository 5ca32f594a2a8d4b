// What DOS and the BIOS gave the program besides the video memory: the
// keyboard, the clock, the speaker, the date and the kind of display.
// A terminal host runs the real program; a headless host runs it in tests.
#pragma once

#include <csignal>
#include <cstdint>

namespace platform {

struct Date {
  int day;
  int month;
  int year;
};

// A request to end the program that arrived outside a key read.
enum class StopRequest {
  None,
  Break,      // Ctrl+C, standing in for Ctrl+Break
  Terminate,  // SIGTERM
  HangUp,     // SIGHUP, or the terminal went away
};

class Host {
 public:
  virtual ~Host() = default;

  // Shows Video on the display. Cheap when nothing changed.
  virtual void Present() = 0;

  // The keyboard is a stream of DOS key bytes: an ordinary key is its
  // character code, an extended key is 0 followed by its scan code.
  // Both show the screen first when no key is queued: the program waits.
  virtual bool KeyWaiting() = 0;           // never blocks
  virtual std::uint8_t ReadKeyByte() = 0;  // blocks
  virtual void FlushKeys() = 0;

  virtual StopRequest PendingStop() = 0;

  // Waits until fd is ready for `events` (poll flags) or timeoutMs passes,
  // but no longer than until a key or a request to stop comes in (keys are
  // kept). With a negative fd it waits for a key or a request alone (with
  // a timeout of 0 it only takes in those that are there). True when fd is
  // ready. Presents first.
  virtual bool WaitForDevice(int fd, short events, int timeoutMs) = 0;

  virtual void Delay(int ms) = 0;  // presents first
  virtual std::int64_t NowMs() = 0;
  virtual void Sleep(int microseconds) = 0;  // a short pause while polling a device

  virtual void Bell() = 0;
  virtual void Sound(int hz) = 0;
  virtual void NoSound() = 0;

  virtual Date Today() = 0;
  virtual bool ColourDisplay() = 0;

  // Gives the terminal back in its normal state. Safe to call twice.
  virtual void Shutdown() = 0;
};

Host& CurrentHost();
void SetHost(Host* host);

// For device code, which also runs without a host (in unit tests): the
// host's WaitForDevice, else a plain wait on fd.
bool WaitForDeviceOrStop(int fd, short events, int timeoutMs);
// Whether a request to stop has come in, keys looked at first: a device
// wait gives up then, so that the program can act on it.
bool StopIsPending();
// Without a host (km3712-tool): the flag that a signal handler sets when
// the program is to end, for StopIsPending to answer from.
void SetStopFlag(const volatile std::sig_atomic_t* flag);

}  // namespace platform
