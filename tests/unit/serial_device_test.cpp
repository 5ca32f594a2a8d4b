// The tty serial device on a pseudo-terminal of the test's own: set-up,
// status bits, bytes both ways, the lock, and a far end that goes away.
#include "platform/serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using platform::SerialDeviceError;
using platform::TtySerialDevice;

// The far end: the master side of a pseudo-terminal.
class PtyTest : public ::testing::Test {
 protected:
  // The master is non-blocking so that a read finding nothing returns at once instead of hanging
  // the test. O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal. The slave
  // cannot be opened before grantpt and unlockpt have run, so slave_ is filled last.
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
  }
  void TearDown() override { CloseMaster(); }

  // Setting master_ to -1 makes a second call harmless: after a test that closes the far end
  // itself, TearDown would otherwise close a descriptor number that may by then belong to
  // something else.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // Waits at most 100 polls of 10 ms, about a second, and returns what came in by then. The result
  // can be shorter than count on a timeout, or longer, since a read takes up to 256 bytes; callers
  // compare the contents.
  std::string ReadFar(std::size_t count) {
    std::string got;
    for (int tries = 0; tries < 100 && got.size() < count; ++tries) {
      pollfd entry{master_, POLLIN, 0};
      if (poll(&entry, 1, 10) == 1) {
        char buffer[256];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return got;
  }

  void WriteFar(const std::string& text) {
    ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The status once whatever the far end sent has come through.
  static std::uint8_t AwaitDataReady(TtySerialDevice& device) {
    std::uint8_t status = 0;
    // Bytes cross the pseudo-terminal with some delay, so the status is asked up to 200 times, 1
    // ms apart. On a timeout the last status goes back without the bit and the caller's
    // expectation fails.
    for (int tries = 0; tries < 200; ++tries) {
      status = device.LineStatus();
      if ((status & platform::kLineDataReady) != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return status;
  }

  int master_ = -1;
  std::string slave_;
};

TEST_F(PtyTest, OpensRaw9600EightNoneOne) {
  TtySerialDevice device;
  ASSERT_TRUE(device.Open(slave_));

  // Line settings belong to the terminal, not to a descriptor, so a second descriptor on the slave
  // shows what Open set.
  int fd = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios line{};
  ASSERT_EQ(tcgetattr(fd, &line), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&line), B9600);
  EXPECT_EQ(cfgetispeed(&line), B9600);
  // The mask holds more flags than the expected value on purpose: PARENB, CSTOPB and CRTSCTS must
  // be clear, which means no parity, one stop bit and no hardware flow control.
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CLOCAL | CREAD | CRTSCTS),
            static_cast<tcflag_t>(CS8 | CLOCAL | CREAD));
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(line.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
}

TEST_F(PtyTest, NoModemLinesMeansClearToSendAndAnIdleLine) {
  TtySerialDevice device;
  ASSERT_TRUE(device.Open(slave_));
  // Both statuses are compared whole, not masked, so an extra bit fails the test too.
  EXPECT_EQ(device.ModemStatus(), platform::kModemClearToSend);
  EXPECT_EQ(device.LineStatus(), platform::kLineTransmitterIdle);
}

TEST_F(PtyTest, BytesGoOutUnchanged) {
  TtySerialDevice device;
  ASSERT_TRUE(device.Open(slave_));
  // The length 7 is given because the text holds a zero byte, at which a plain C string would end
  // after four characters.
  const std::string bytes = std::string("\x1bH\r\n\x00\x7f\xff", 7);
  for (char c : bytes) EXPECT_TRUE(device.WriteByte(static_cast<std::uint8_t>(c)));
  EXPECT_EQ(ReadFar(bytes.size()), bytes);
}

TEST_F(PtyTest, AnAnswerIsDataReadyAndIsReadOnce) {
  WriteFar("stale");  // sent before the transfer began: no answer to it
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  TtySerialDevice device;
  ASSERT_TRUE(device.Open(slave_));
  EXPECT_EQ(device.LineStatus() & platform::kLineDataReady, 0);

  WriteFar(">");
  EXPECT_NE(AwaitDataReady(device) & platform::kLineDataReady, 0);
  EXPECT_EQ(device.ReadByte(), '>');
  EXPECT_EQ(device.LineStatus() & platform::kLineDataReady, 0);
}

TEST_F(PtyTest, APortHeldElsewhereIsNotAvailable) {
  TtySerialDevice first;
  TtySerialDevice second;
  ASSERT_TRUE(first.Open(slave_));
  EXPECT_FALSE(second.Open(slave_));
  first.Close(false);
  EXPECT_TRUE(second.Open(slave_));
}

TEST(TtySerialDeviceTest, WhatIsNoSerialLineIsNotAvailable) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "km3712-not-a-tty-XXXXXX").string();
  int fd = mkstemp(pattern.data());
  ASSERT_GE(fd, 0);
  close(fd);
  TtySerialDevice device;
  EXPECT_FALSE(device.Open(pattern)) << "a plain file";
  EXPECT_FALSE(device.Open(pattern + "-missing")) << "no such device";
  std::filesystem::remove(pattern);
  EXPECT_THROW(device.LineStatus(), SerialDeviceError) << "not open";
  EXPECT_THROW(device.OutputQueued(), SerialDeviceError) << "not open";
}

// With nobody reading, the driver's buffer fills: the holding register is
// never reported empty while a byte cannot be taken.
TEST_F(PtyTest, AFullBufferRefusesBytes) {
  TtySerialDevice device;
  ASSERT_TRUE(device.Open(slave_));
  // The bound of 1 MiB ends the loop even if the device went on taking bytes; reaching it fails
  // the assertion below.
  int written = 0;
  while (written < (1 << 20) && device.WriteByte('x')) ++written;
  ASSERT_LT(written, 1 << 20);
  EXPECT_EQ(device.LineStatus() & platform::kLineHoldingEmpty, 0);
  EXPECT_FALSE(device.WriteByte('x'));
  // Its queue always reads 0, however much waits: it cannot tell.
  EXPECT_EQ(device.OutputQueued(), platform::kQueueUnknown);
  // Reading at the far end makes room, but the driver may report it a little later, hence the wait
  // of up to 200 rounds.
  ReadFar(4096);
  bool room = false;
  for (int tries = 0; tries < 200 && !room; ++tries) {
    room = (device.LineStatus() & platform::kLineHoldingEmpty) != 0;
    if (!room) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(room);
}

TEST_F(PtyTest, AFarEndThatGoesAwayIsADeviceError) {
  TtySerialDevice device;
  ASSERT_TRUE(device.Open(slave_));
  CloseMaster();
  EXPECT_THROW(device.LineStatus(), SerialDeviceError);
  EXPECT_THROW(device.WriteByte('x'), SerialDeviceError);
  // Closing must still work on a dead line: an exception here would fail the test.
  device.Close(true);
}

}  // namespace
