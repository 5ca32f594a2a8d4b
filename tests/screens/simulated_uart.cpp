#include "simulated_uart.h"

#include <cerrno>

namespace {

constexpr std::int64_t kByteNs = 1000000000 / 960;  // one byte on the line

}  // namespace

bool SimulatedUart::Open(const std::string& name) {
  ++opens;
  if (!available) return false;
  isOpen = true;
  failed_ = false;
  openedName = name;
  modemControl = 0x03;
  holdingFull_ = false;
  shiftEndNs_ = NowNs();
  ctsLowUntilNs_ = 0;
  answerAtNs_ = -1;
  answerWaiting_ = false;
  previous_ = 0;
  for (const CtsDrop& drop : ctsDrops)
    if (drop.afterBytes == 0)
      ctsLowUntilNs_ = drop.forUs == kForever ? kForever : NowNs() + drop.forUs * 1000;
  return true;
}

void SimulatedUart::Close(bool) {
  if (!isOpen) return;
  isOpen = false;
  modemControl = 0;
  ++closes;
}

void SimulatedUart::CheckUsable() const {
  if (!isOpen) throw platform::SerialDeviceError{EBADF};
  if (failed_) throw platform::SerialDeviceError{EIO};
}

void SimulatedUart::Advance() {
  const std::int64_t now = NowNs();
  if (holdingFull_ && now >= shiftEndNs_) {
    holdingFull_ = false;
    shiftEndNs_ += kByteNs;
  }
  if (answerAtNs_ >= 0 && now >= answerAtNs_) {
    answerAtNs_ = -1;
    answerWaiting_ = true;
  }
}

bool SimulatedUart::ClearToSend() const { return NowNs() >= ctsLowUntilNs_; }

std::uint8_t SimulatedUart::Status() const {
  std::uint8_t status = 0;
  if (answerWaiting_) status |= platform::kLineDataReady;
  if (!holdingFull_) status |= platform::kLineHoldingEmpty;
  if (!holdingFull_ && NowNs() >= shiftEndNs_) status |= platform::kLineShiftEmpty;
  return status;
}

std::uint8_t SimulatedUart::ModemStatus() {
  CheckUsable();
  return ClearToSend() ? platform::kModemClearToSend : 0;
}

std::uint8_t SimulatedUart::LineStatus() {
  CheckUsable();
  Advance();
  return Status();
}

bool SimulatedUart::WriteByte(std::uint8_t byte) {
  CheckUsable();
  if (sent.size() == failAtByte) {
    failAtByte = kNever;  // a port opened again works
    failed_ = true;
    throw platform::SerialDeviceError{EIO};
  }
  Advance();
  if (!ClearToSend()) ++writesWithoutCts;
  if ((Status() & platform::kLineTransmitterIdle) != platform::kLineTransmitterIdle)
    ++writesWhileBusy;

  const std::int64_t now = NowNs();
  std::int64_t leavesAt;
  if (!holdingFull_ && now >= shiftEndNs_) {
    shiftEndNs_ = now + kByteNs;
    leavesAt = shiftEndNs_;
  } else {
    holdingFull_ = true;  // a second byte here would be an overrun
    leavesAt = shiftEndNs_ + kByteNs;
  }
  sent.push_back(byte);
  sentAtUs.push_back(host_.nowUs);

  if (byte == '\r' && previous_ == 'H') {
    ++probes;
    if (answerAfterProbes > 0 && probes == answerAfterProbes)
      answerAtNs_ = leavesAt + answerDelayUs * 1000;
  }
  previous_ = byte;

  for (const CtsDrop& drop : ctsDrops)
    if (drop.afterBytes == sent.size())
      ctsLowUntilNs_ = drop.forUs == kForever ? kForever : now + drop.forUs * 1000;
  return true;
}

std::uint8_t SimulatedUart::ReadByte() {
  CheckUsable();
  Advance();
  if (!answerWaiting_) return 0;
  answerWaiting_ = false;
  readsAfterBytes.push_back(sent.size());
  readsAtUs.push_back(host_.nowUs);
  return answerByte;
}
