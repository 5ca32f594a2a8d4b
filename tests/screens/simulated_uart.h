// An 8250 on the headless host's virtual clock, with a programmer at the far
// end: the line carries 960 bytes per second, CTS follows a script, and the
// programmer answers its probe "H" CR after a given number of them, or never.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/serial_device.h"

class SimulatedUart : public platform::SerialDevice {
 public:
  static constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();
  static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

  explicit SimulatedUart(platform::HeadlessHost& host) : host_(host) {}

  // CTS goes low once this many bytes have been written (0: from the
  // opening of the port), for this long.
  struct CtsDrop {
    std::size_t afterBytes;
    std::int64_t forUs;  // kForever: it never comes back
  };

  // The script.
  bool available = true;  // false: opening fails
  std::vector<CtsDrop> ctsDrops;
  int answerAfterProbes = 1;          // 0: the programmer never answers
  std::int64_t answerDelayUs = 5000;  // from the end of the probe's CR on the line
  std::uint8_t answerByte = '>';
  std::size_t failAtByte = kNever;  // writing this byte (0-based) fails with EIO, once

  // What happened.
  std::vector<std::uint8_t> sent;
  std::vector<std::int64_t> sentAtUs;  // the virtual time of each write
  int opens = 0;
  int closes = 0;
  bool isOpen = false;
  std::uint8_t modemControl = 0;  // DTR bit 0, RTS bit 1
  int writesWithoutCts = 0;
  int writesWhileBusy = 0;  // with either transmitter bit clear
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
  bool WriteByte(std::uint8_t byte) override;
  std::uint8_t ReadByte() override;
  void Pause(int microseconds) override {
    ++pauses;
    host_.Sleep(microseconds);
  }

 private:
  std::int64_t NowNs() const { return host_.nowUs * 1000; }
  void Advance();
  void CheckUsable() const;
  bool ClearToSend() const;
  std::uint8_t Status() const;

  platform::HeadlessHost& host_;
  bool failed_ = false;
  bool holdingFull_ = false;
  std::int64_t shiftEndNs_ = 0;  // when the byte in the shift register has left
  std::int64_t ctsLowUntilNs_ = 0;
  std::int64_t answerAtNs_ = -1;  // -1: no answer on its way
  bool answerWaiting_ = false;
  std::uint8_t previous_ = 0;
};
