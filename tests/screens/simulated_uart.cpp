/*
 * Models a serial port without any thread or timer: state changes only when the sender calls in.
 * WriteByte works out when its byte will have left the line and queues that time. Advance, run by
 * later calls, drops the times that have passed, makes room in a full bridge and brings in a due
 * answer, which Status then reports and ReadByte takes.
 */
#include "simulated_uart.h"

#include <algorithm>
#include <cerrno>

namespace {

// An 8250's holding and shift registers.
constexpr std::size_t kUartRegisters = 2;

}  // namespace

// Only the state of the connection starts afresh. The sent bytes and probe count run on across
// openings, so the script's positions count from the first byte of the test.
bool SimulatedUart::Open(const std::string& name) {
  ++opens;
  if (!available) return false;
  isOpen = true;
  failed_ = false;
  openedName = name;
  modemControl = 0x03;
  queue_.clear();
  lastLeaveNs_ = NowNs();
  bridgeFull_ = false;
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
  queue_.clear();
  ++closes;
}

void SimulatedUart::CheckUsable() const {
  if (!isOpen) throw platform::SerialDeviceError{EBADF};
  if (failed_) throw platform::SerialDeviceError{EIO};
}

void SimulatedUart::Advance() {
  const std::int64_t now = NowNs();
  while (!queue_.empty() && queue_.front() <= now) queue_.pop_front();
  // A full bridge stays full until a whole step is free: with capacity 16384 and step 12288 it
  // takes bytes again at 4096 queued.
  if (bridgeFull_ && queue_.size() + bridgeStep <= capacity) bridgeFull_ = false;
  if (answerAtNs_ >= 0 && now >= answerAtNs_) {
    answerAtNs_ = -1;
    answerWaiting_ = true;
  }
}

bool SimulatedUart::ClearToSend() const { return NowNs() >= ctsLowUntilNs_; }

std::size_t SimulatedUart::Room() const {
  switch (kind) {
    case Kind::Uart8250:
      return queue_.size() < kUartRegisters ? 1 : 0;
    case Kind::Driver:
      return queue_.size() < capacity ? 1 : 0;
    case Kind::Bridge:
      return bridgeFull_ ? 0 : 1;
  }
  return 0;
}

std::uint8_t SimulatedUart::Status() const {
  std::uint8_t status = 0;
  if (answerWaiting_) status |= platform::kLineDataReady;
  if (Room() > 0) status |= platform::kLineHoldingEmpty;
  // A pseudo-terminal has no transmitter to ask.
  if (kind == Kind::Bridge || queue_.empty()) status |= platform::kLineShiftEmpty;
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

int SimulatedUart::OutputQueued() {
  CheckUsable();
  Advance();
  if (kind != Kind::Driver) return platform::kQueueUnknown;
  return static_cast<int>(queue_.size());
}

bool SimulatedUart::WriteByte(std::uint8_t byte) {
  CheckUsable();
  // sent.size() is the 0-based index of the byte about to be written; the failing byte is not
  // recorded.
  if (sent.size() == failAtByte) {
    failAtByte = kNever;  // a port opened again works
    failed_ = true;
    throw platform::SerialDeviceError{EIO};
  }
  Advance();
  // An 8250 takes a byte into a full holding register (an overrun); a
  // driver's buffer says "try again".
  if (kind != Kind::Uart8250 && Room() == 0) {
    ++refusedWrites;
    return false;
  }
  if (!ClearToSend()) ++writesWithoutCts;
  if ((Status() & platform::kLineTransmitterIdle) != platform::kLineTransmitterIdle)
    ++writesWhileBusy;

  const std::int64_t now = NowNs();
  // A byte the line never takes stays in the queue for good and keeps its room occupied.
  std::int64_t leavesAt = kForever;
  if (sent.size() < lineStopsAfter) {
    // A byte starts after the one before it, or now if the line is idle. At 960 bytes per second
    // each takes 1041666 ns, so two written at time 0 leave at 1041666 and 2083332.
    leavesAt = std::max(lastLeaveNs_, now) + 1000000000 / lineBytesPerSecond;
    lastLeaveNs_ = leavesAt;
  }
  queue_.push_back(leavesAt);
  mostQueued = std::max(mostQueued, queue_.size());
  if (kind == Kind::Bridge && queue_.size() >= capacity) bridgeFull_ = true;
  sent.push_back(byte);
  sentAtUs.push_back(host_.nowUs);
  leftAtUs.push_back(leavesAt == kForever ? kForever : leavesAt / 1000);

  if (byte == '\r' && previous_ == 'H') {
    ++probes;
    // Only the probe with exactly this number is answered, and only if its CR gets out on the
    // line.
    if (answerAfterProbes > 0 && probes == answerAfterProbes && leavesAt != kForever)
      answerAtNs_ = leavesAt + answerDelayUs * 1000;
  }
  previous_ = byte;

  // The byte is already in sent, so afterBytes 3 lowers CTS right after the third byte.
  for (const CtsDrop& drop : ctsDrops)
    if (drop.afterBytes == sent.size())
      ctsLowUntilNs_ = drop.forUs == kForever ? kForever : now + drop.forUs * 1000;
  return true;
}

std::uint8_t SimulatedUart::ReadByte() {
  CheckUsable();
  Advance();
  // With no answer waiting the read gives 0 and is not logged.
  if (!answerWaiting_) return 0;
  answerWaiting_ = false;
  readsAfterBytes.push_back(sent.size());
  readsAtUs.push_back(host_.nowUs);
  return answerByte;
}
