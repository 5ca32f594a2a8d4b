// What the first serial port's UART gave the program: the line and modem
// status bits it polls, and one byte out or in at a time. The real device is
// a tty; tests swap in a simulated UART.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The status bits as the 8250 reported them.
constexpr std::uint8_t kModemClearToSend = 0x10;
constexpr std::uint8_t kLineDataReady = 0x01;
constexpr std::uint8_t kLineHoldingEmpty = 0x20;
constexpr std::uint8_t kLineShiftEmpty = 0x40;
constexpr std::uint8_t kLineTransmitterIdle = kLineHoldingEmpty | kLineShiftEmpty;

// 9600 baud with a start bit, eight data bits and a stop bit.
constexpr int kLineBytesPerSecond = 960;
// What OutputQueued answers where the device cannot tell.
constexpr int kQueueUnknown = -1;

// The device failed while open: an I/O error, a hang-up, an adapter pulled.
struct SerialDeviceError {
  int error;  // errno, or 0 for a hang-up
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // 9600 baud, 8 data bits, no parity, 1 stop bit, DTR and RTS raised.
  // False when the device is missing, is no serial line, cannot be set up,
  // is the program's own terminal, or another program holds it.
  virtual bool Open(const std::string& name) = 0;
  // Drops DTR and RTS and frees the device; discards unsent output first
  // when asked. Nothing when it is not open.
  virtual void Close(bool discardOutput) = 0;

  // The rest may throw SerialDeviceError.
  virtual std::uint8_t ModemStatus() = 0;
  // Holding empty: the device takes another byte now. Shift empty: its
  // transmitter has nothing left to send.
  virtual std::uint8_t LineStatus() = 0;
  // The bytes taken that have not yet left the port, or kQueueUnknown: a
  // pseudo-terminal, whose far end may hold buffers of its own.
  virtual int OutputQueued() = 0;
  // False when the device cannot take the byte just now; try again later.
  virtual bool WriteByte(std::uint8_t byte) = 0;
  virtual std::uint8_t ReadByte() = 0;

  // A pause between two polls of a waiting sender, about this long: shorter
  // where the device can tell that the line has changed, longer while its
  // buffer is full and the line has plenty to send.
  virtual void Pause(int microseconds) = 0;
};

// A tty: a serial port, a USB adapter, or a pseudo-terminal (which has no
// modem lines, so CTS counts as set there).
class TtySerialDevice : public SerialDevice {
 public:
  TtySerialDevice() = default;
  TtySerialDevice(const TtySerialDevice&) = delete;
  TtySerialDevice& operator=(const TtySerialDevice&) = delete;
  ~TtySerialDevice() override { Close(true); }

  bool Open(const std::string& name) override;
  void Close(bool discardOutput) override;
  std::uint8_t ModemStatus() override;
  std::uint8_t LineStatus() override;
  int OutputQueued() override;
  bool WriteByte(std::uint8_t byte) override;
  std::uint8_t ReadByte() override;
  void Pause(int microseconds) override;

 private:
  int fd_ = -1;
  bool bufferFull_ = false;    // as the last LineStatus found it
  bool modemLines_ = true;     // false once the driver says it has none
  bool lineStatusReg_ = true;  // false once TIOCSERGETLSR is refused
};

// The device the program uses: the tty unless a test has swapped in another.
SerialDevice& CurrentSerialDevice();
// nullptr brings back the tty.
void SetSerialDevice(SerialDevice* device);

}  // namespace platform
