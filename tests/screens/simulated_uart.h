// A serial device on the headless host's virtual clock, with a programmer at
// the far end: the line carries 960 bytes per second unless told otherwise,
// CTS follows a script, and the programmer answers its probe "H" CR after a
// given number of them, or never.
//
// Three kinds of device: a bare 8250 (a holding and a shift register, as
// the original polled them); a driver with a buffer that tells its queue,
// as a UART or USB adapter on Linux does; and a pseudo-terminal bridged to
// the far end (socat), which takes bytes into buffers of its own, tells
// nothing of them, and frees room only in large steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/serial_device.h"

class SimulatedUart : public platform::SerialDevice {
 public:
  static constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();
  static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

  enum class Kind { Uart8250, Driver, Bridge };

  explicit SimulatedUart(platform::HeadlessHost& host) : host_(host) {}

  // CTS goes low once this many bytes have been written (0: from the
  // opening of the port), for this long.
  struct CtsDrop {
    std::size_t afterBytes;
    std::int64_t forUs;  // kForever: it never comes back
  };

  // The script.
  Kind kind = Kind::Uart8250;
  std::size_t capacity = 4096;          // the driver's or the bridge's buffer
  std::size_t bridgeStep = 12288;       // room a full bridge frees at a time
  int lineBytesPerSecond = 960;         // how fast the far end takes the bytes
  std::size_t lineStopsAfter = kNever;  // the far end takes no more than these
  bool available = true;                // false: opening fails
  std::vector<CtsDrop> ctsDrops;
  int answerAfterProbes = 1;          // 0: the programmer never answers
  std::int64_t answerDelayUs = 5000;  // from the end of the probe's CR on the line
  std::uint8_t answerByte = '>';
  std::size_t failAtByte = kNever;  // writing this byte (0-based) fails with EIO, once

  // What happened.
  std::vector<std::uint8_t> sent;
  std::vector<std::int64_t> sentAtUs;  // the virtual time of each write
  std::vector<std::int64_t> leftAtUs;  // when each byte has left (kForever: never)
  int opens = 0;
  int closes = 0;
  bool isOpen = false;
  std::uint8_t modemControl = 0;  // DTR bit 0, RTS bit 1
  int writesWithoutCts = 0;
  int writesWhileBusy = 0;  // with either transmitter bit clear
  int refusedWrites = 0;    // a full buffer said "try again"
  std::size_t mostQueued = 0;
  int probes = 0;
  int pauses = 0;  // the sender's sleeps between polls
  // sent.size() and the virtual time at each ReadByte that took a byte.
  std::vector<std::size_t> readsAfterBytes;
  std::vector<std::int64_t> readsAtUs;
  std::string openedName;

  std::string SentText() const { return {sent.begin(), sent.end()}; }

  bool Open(const std::string& name) override;
  void Close(bool discardOutput) override;
  std::uint8_t ModemStatus() override;
  std::uint8_t LineStatus() override;
  int OutputQueued() override;
  bool WriteByte(std::uint8_t byte) override;
  std::uint8_t ReadByte() override;
  void Pause(int microseconds) override {
    ++pauses;
    host_.Sleep(microseconds);
  }

 protected:
  platform::HeadlessHost& host_;

 private:
  std::int64_t NowNs() const { return host_.nowUs * 1000; }
  void Advance();
  void CheckUsable() const;
  bool ClearToSend() const;
  std::uint8_t Status() const;
  std::size_t Room() const;

  bool failed_ = false;
  std::deque<std::int64_t> queue_;  // when each byte not yet gone leaves, in ns
  std::int64_t lastLeaveNs_ = 0;
  bool bridgeFull_ = false;
  std::int64_t ctsLowUntilNs_ = 0;
  std::int64_t answerAtNs_ = -1;  // -1: no answer on its way
  bool answerWaiting_ = false;
  std::uint8_t previous_ = 0;
};
