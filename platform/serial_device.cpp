#include "platform/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/host.h"
#include "platform/own_terminal.h"

namespace platform {

namespace {

// At 9600 baud 10 ms is under 10 bytes; the smallest driver buffer holds
// hundreds.
constexpr int kFullBufferPauseUs = 10000;

// What a driver answers for an operation it does not have, such as the
// modem lines of a pseudo-terminal.
bool NotSupported(int error) { return error == ENOTTY || error == EINVAL || error == ENOSYS; }

bool SetUpLine(int fd) {
  termios line{};
  if (tcgetattr(fd, &line) != 0) return false;
  cfmakeraw(&line);
  line.c_iflag &= ~(IXON | IXOFF | IXANY);
  line.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  line.c_cflag |= CS8 | CLOCAL | CREAD;
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  if (cfsetispeed(&line, B9600) != 0 || cfsetospeed(&line, B9600) != 0) return false;
  if (tcsetattr(fd, TCSANOW, &line) != 0) return false;

  // tcsetattr succeeds when any one setting took, so check them all.
  termios back{};
  if (tcgetattr(fd, &back) != 0) return false;
  const tcflag_t cflags = CSIZE | PARENB | CSTOPB | CLOCAL | CREAD | CRTSCTS;
  return cfgetospeed(&back) == B9600 && cfgetispeed(&back) == B9600 &&
         (back.c_cflag & cflags) == (CS8 | CLOCAL | CREAD) && (back.c_oflag & OPOST) == 0 &&
         (back.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 &&
         (back.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP)) == 0;
}

TtySerialDevice tty;
SerialDevice* current = &tty;

}  // namespace

bool TtySerialDevice::Open(const std::string& name) {
  Close(true);
  int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  if (IsOwnTerminal(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0 || !SetUpLine(fd)) {
    ::close(fd);
    return false;
  }
  modemLines_ = true;
  lineStatusReg_ = true;
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd, TIOCMBIS, &lines) != 0) {
    if (!NotSupported(errno)) {
      ::close(fd);
      return false;
    }
    modemLines_ = false;
  }
  // Whatever arrived before the transfer is no answer to it.
  tcflush(fd, TCIFLUSH);
  fd_ = fd;
  return true;
}

void TtySerialDevice::Close(bool discardOutput) {
  if (fd_ < 0) return;
  // Otherwise close() could wait up to half a minute for output that
  // cannot leave.
  if (discardOutput) tcflush(fd_, TCOFLUSH);
  if (modemLines_) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIC, &lines);
  }
  ::close(fd_);  // frees the lock too
  fd_ = -1;
}

std::uint8_t TtySerialDevice::ModemStatus() {
  if (fd_ < 0) throw SerialDeviceError{EBADF};
  if (!modemLines_) return kModemClearToSend;
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) {
    if (!NotSupported(errno)) throw SerialDeviceError{errno};
    modemLines_ = false;
    return kModemClearToSend;
  }
  return (lines & TIOCM_CTS) != 0 ? kModemClearToSend : 0;
}

int TtySerialDevice::OutputQueued() {
  if (fd_ < 0) throw SerialDeviceError{EBADF};
  // A device without modem lines is a pseudo-terminal: its output queue
  // always reads 0, whatever the far end still holds.
  if (!modemLines_) return kQueueUnknown;
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0) throw SerialDeviceError{errno};
  if (queued > 0 || !lineStatusReg_) return queued;
  // The driver's buffer is empty; the UART may still be sending its last
  // bytes.
  unsigned int lsr = 0;
  if (ioctl(fd_, TIOCSERGETLSR, &lsr) == 0) return (lsr & TIOCSER_TEMT) != 0 ? 0 : 1;
  if (!NotSupported(errno)) throw SerialDeviceError{errno};
  lineStatusReg_ = false;
  return 0;
}

std::uint8_t TtySerialDevice::LineStatus() {
  if (fd_ < 0) throw SerialDeviceError{EBADF};
  pollfd entry{fd_, POLLIN | POLLOUT, 0};
  if (poll(&entry, 1, 0) < 0) {
    if (errno == EINTR) return 0;
    throw SerialDeviceError{errno};
  }
  if ((entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) throw SerialDeviceError{0};
  std::uint8_t status = 0;
  if ((entry.revents & POLLIN) != 0) status |= kLineDataReady;
  // Room in the driver's buffer is the empty holding register; nothing left
  // to send is the empty shift register.
  bufferFull_ = (entry.revents & POLLOUT) == 0;
  if (bufferFull_) return status;
  status |= kLineHoldingEmpty;
  // A pseudo-terminal has no transmitter of its own.
  if (!modemLines_ || OutputQueued() == 0) status |= kLineShiftEmpty;
  return status;
}

bool TtySerialDevice::WriteByte(std::uint8_t byte) {
  if (fd_ < 0) throw SerialDeviceError{EBADF};
  ssize_t n = ::write(fd_, &byte, 1);
  if (n == 1) return true;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  throw SerialDeviceError{n < 0 ? errno : EIO};
}

std::uint8_t TtySerialDevice::ReadByte() {
  if (fd_ < 0) throw SerialDeviceError{EBADF};
  std::uint8_t byte = 0;
  ssize_t n = ::read(fd_, &byte, 1);
  if (n == 1) return byte;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  throw SerialDeviceError{n < 0 ? errno : 0};  // 0 bytes: the line hung up
}

void TtySerialDevice::Pause(int microseconds) {
  // A full buffer holds many milliseconds of the line, so waking often to
  // top it up gains nothing; the kernel ends the wait early when it makes
  // room.
  if (fd_ >= 0 && bufferFull_) {
    const int wait = std::max(microseconds, kFullBufferPauseUs);
    pollfd entry{fd_, POLLOUT, 0};
    timespec limit{wait / 1000000, static_cast<long>(wait % 1000000) * 1000};
    ppoll(&entry, 1, &limit, nullptr);
    return;
  }
  CurrentHost().Sleep(microseconds);
}

SerialDevice& CurrentSerialDevice() { return *current; }

void SetSerialDevice(SerialDevice* device) { current = device != nullptr ? device : &tty; }

}  // namespace platform
