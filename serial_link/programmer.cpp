#include "serial_link/programmer.h"

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "platform/host.h"
#include "serial_link/serial_port.h"

namespace {

constexpr int kProbePauseMs = 100;
// The model 201 gets this long to answer its first "H".
constexpr std::int64_t kProbeBoundMs = 30000;

constexpr std::string_view kModel201SetUp[] = {"4BA4@\r", "8000<\r", "8000;\r", "I\r"};
constexpr std::string_view kSeries22Copy = "CO PO 8000 FFFF TO RA 0";

// The programmer answers with anything at all; the byte itself says nothing.
void AwaitProbeAnswer() {
  const std::int64_t deadline = platform::CurrentHost().NowMs() + kProbeBoundMs;
  for (;;) {
    SendText("H\r");
    Delay(kProbePauseMs);
    if (ReceivedByteWaiting()) break;
    if (platform::CurrentHost().NowMs() >= deadline) AbandonTransfer();
  }
  TakeReceivedByte();
}

}  // namespace

void StartProgrammer(bool model201) {
  SendText("\x1b");
  if (!model201) {
    SendText(kSeries22Copy);  // the first record follows on the same line
    return;
  }
  AwaitProbeAnswer();
  Delay(kProbePauseMs);
  for (std::string_view command : kModel201SetUp) SendText(command);
}
