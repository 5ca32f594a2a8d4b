// The programmer link on a simulated UART: the byte streams of both
// programmers through the real program, the handshake, the probe of the
// model 201, and every way a transfer can fail.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/program_state.h"
#include "core/image/hex_stream.h"
#include "hex_records.h"
#include "platform/serial_device.h"
#include "progdata/programming_data_screen.h"
#include "screen_fixture.h"
#include "serial_link/programmer.h"
#include "serial_link/serial_port.h"
#include "simulated_uart.h"

namespace {

// Every run names a device of its own, so that a UART left unswapped could
// never reach a real port.
const std::vector<std::string> kArgs = {"--serial=/dev/km3712-simulated"};

constexpr std::int64_t kByteUs = 1000000 / 960;

// The records, the end record and their carriage returns, as the image of
// the last run gives them.
std::string RecordStream() {
  std::string stream;
  for (int k = 0; k < HexRecordCount; ++k) stream += DataRecord(EpromImage, k) + "\r";
  stream += std::string(EndRecord) + "\r";
  return stream;
}

std::string Probes(int count) {
  std::string probes;
  for (int i = 0; i < count; ++i) probes += "H\r";
  return probes;
}

const std::string kModel201SetUp = "4BA4@\r8000<\r8000;\rI\r";
const std::string kSeries22Copy = "CO PO 8000 FFFF TO RA 0";

class ProgrammerLinkTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    NewUart();
  }
  void TearDown() override {
    platform::SetSerialDevice(nullptr);
    ScreenTest::TearDown();
  }

  // A fresh programmer at the far end of a fresh line.
  SimulatedUart& NewUart() {
    uart_.emplace(host);
    platform::SetSerialDevice(&*uart_);
    return *uart_;
  }
  SimulatedUart& Uart() { return *uart_; }

  // F5 and the target's key on the output menu.
  ProgramResult Transfer(std::uint8_t target) {
    host.Extended(scan::F5);
    host.Extended(target);
    return Run(kArgs);
  }

  // The port as the link uses it, without the program around it.
  void OpenDirectly() {
    SerialDeviceName = "/dev/km3712-simulated";
    InitSerialPort();
    OpenSerialPort();
  }

  // True when the screen holds this text anywhere.
  bool ScreenShows(const std::string& text) const {
    for (int row = 1; row <= 25; ++row)
      if (RowText(row).find(text) != std::string::npos) return true;
    return false;
  }

 private:
  std::optional<SimulatedUart> uart_;
};

TEST_F(ProgrammerLinkTest, Model201StreamByteForByte) {
  ProgramResult result = Transfer(scan::F2);
  ASSERT_TRUE(result.keysExhausted) << Dump();

  const std::string expected = "\x1b" + Probes(1) + kModel201SetUp + RecordStream() + "P\r";
  EXPECT_EQ(Uart().SentText(), expected);
  EXPECT_EQ(Uart().SentText().substr(23, 44), ":108000000000000000000000000000000000000070\r");
  EXPECT_EQ(Uart().writesWithoutCts, 0);
  EXPECT_EQ(Uart().writesWhileBusy, 0);

  // A second after the end record's carriage return, "P".
  const std::size_t p = Uart().sent.size() - 2;
  EXPECT_GE(Uart().sentAtUs[p] - Uart().sentAtUs[p - 1], 1000000);
  EXPECT_LT(Uart().sentAtUs[p] - Uart().sentAtUs[p - 1], 1010000);

  // Opened for the transfer only, with the name given at start-up, and
  // closed again with its modem lines dropped; then the main menu.
  EXPECT_EQ(Uart().opens, 1);
  EXPECT_EQ(Uart().closes, 1);
  EXPECT_EQ(Uart().openedName, "/dev/km3712-simulated");
  EXPECT_EQ(Uart().modemControl, 0);
  EXPECT_EQ(Text(30, 2, 19), "KM3712 - Keuze Menu") << Dump();
}

TEST_F(ProgrammerLinkTest, Series22StreamByteForByte) {
  ProgramResult result = Transfer(scan::F3);
  ASSERT_TRUE(result.keysExhausted) << Dump();

  const std::string expected =
      "\x1b" + kSeries22Copy + RecordStream() + "CO RA 0 8000 TO DE 0 79 33\r";
  EXPECT_EQ(Uart().SentText(), expected);
  // The first record stands on the copy command's line.
  EXPECT_EQ(Uart().SentText().substr(1 + kSeries22Copy.size(), 3), ":10");
  EXPECT_EQ(Uart().probes, 0);
  EXPECT_TRUE(Uart().readsAfterBytes.empty());
  EXPECT_EQ(Uart().writesWithoutCts, 0);
  EXPECT_EQ(Uart().writesWhileBusy, 0);

  // No pause before the closing command: it follows at line rate.
  const std::size_t end = Uart().sent.size() - 28;  // the end record's CR
  EXPECT_EQ(Uart().sent[end], '\r');
  EXPECT_LT(Uart().sentAtUs[end + 1] - Uart().sentAtUs[end], 3 * kByteUs);
  EXPECT_EQ(Uart().closes, 1);
  EXPECT_EQ(Uart().modemControl, 0);
}

// The port stays closed at start-up, on the HEX file and on F4.
TEST_F(ProgrammerLinkTest, PortOpenedOnlyForAProgrammer) {
  for (std::uint8_t key : {scan::F1, scan::F4}) {
    SimulatedUart& uart = NewUart();
    host.keys.clear();
    host.Extended(scan::F5);
    host.Extended(key);
    ProgramResult result = Run(kArgs);
    ASSERT_TRUE(result.keysExhausted) << Dump();
    EXPECT_EQ(uart.opens, 0) << int{key};
    EXPECT_TRUE(uart.sent.empty()) << int{key};
  }
}

TEST_F(ProgrammerLinkTest, ModemLinesRaisedWhileOpen) {
  OpenDirectly();
  EXPECT_TRUE(Uart().isOpen);
  EXPECT_EQ(Uart().modemControl, 0x03);
  CloseSerialPort();
  EXPECT_FALSE(Uart().isOpen);
  EXPECT_EQ(Uart().modemControl, 0);
  CloseSerialPort();  // nothing left to close
  EXPECT_EQ(Uart().closes, 1);

  // Nothing opens the port behind the transfer's back.
  try {
    SendText("H\r");
    ADD_FAILURE() << "sent on a closed port";
  } catch (const LinkFailure& failure) {
    EXPECT_EQ(failure.status, LinkStatus::NoResponse);
  }
  EXPECT_EQ(Uart().opens, 1);
  EXPECT_TRUE(Uart().sent.empty());
}

TEST_F(ProgrammerLinkTest, SendTextCutsAt80AndSendsBytesUnchanged) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<char>(byte));

  struct Case {
    std::string name;
    std::string text;
    std::string sent;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"80 characters", std::string(80, 'x'), std::string(80, 'x')},
      {"81 characters", std::string(80, 'x') + "y", std::string(80, 'x')},
      {"low bytes", every.substr(0, 80), every.substr(0, 80)},
      {"high bytes", every.substr(176, 80), every.substr(176, 80)},
  };
  for (const Case& c : cases) {
    SimulatedUart& uart = NewUart();
    OpenDirectly();
    const std::int64_t before = host.nowUs;
    SendText(c.text);
    EXPECT_EQ(uart.SentText(), c.sent) << c.name;
    if (c.text.empty()) {
      EXPECT_EQ(host.nowUs, before) << "an empty text does not wait";
    }
    CloseSerialPort();
  }
}

// CTS low holds every byte back until it comes again; the transmitter bits
// hold each byte until the one before has left the line.
TEST_F(ProgrammerLinkTest, HandshakeHoldsBytesBack) {
  struct Case {
    const char* name;
    std::size_t afterBytes;
    std::int64_t lowUs;
  };
  const Case cases[] = {
      {"low when the port opens", 0, 2000000},
      {"low after the third byte", 3, 50000},
      {"low for nine seconds", 4, 9000000},
  };
  const std::string text = "CO PO 8000 FFFF TO RA 0";
  for (const Case& c : cases) {
    SimulatedUart& uart = NewUart();
    uart.ctsDrops = {{c.afterBytes, c.lowUs}};
    OpenDirectly();
    const std::int64_t start = host.nowUs;
    SendText(text);
    EXPECT_EQ(uart.SentText(), text) << c.name;
    EXPECT_EQ(uart.writesWithoutCts, 0) << c.name;
    EXPECT_EQ(uart.writesWhileBusy, 0) << c.name;
    const std::int64_t from = c.afterBytes == 0 ? start : uart.sentAtUs[c.afterBytes - 1];
    EXPECT_GE(uart.sentAtUs[c.afterBytes] - from, c.lowUs) << c.name;
    for (std::size_t i = 1; i < uart.sent.size(); ++i)
      EXPECT_GE(uart.sentAtUs[i] - uart.sentAtUs[i - 1], kByteUs) << c.name << " byte " << i;
    CloseSerialPort();
  }
}

// Waiting for each byte to leave keeps the line busy without spinning.
TEST_F(ProgrammerLinkTest, SendingKeepsTheLineBusyWithFewWakeUps) {
  OpenDirectly();
  const std::string record = DataRecord(EpromImage, 0) + "\r";
  const int records = 200;
  const std::int64_t start = host.nowUs;
  for (int k = 0; k < records; ++k) SendText(record);
  const std::int64_t took = host.nowUs - start;
  const std::int64_t bytes = records * static_cast<std::int64_t>(record.size());
  EXPECT_EQ(Uart().writesWhileBusy, 0);
  EXPECT_GE(static_cast<double>(bytes) * 1e6 / 960 / static_cast<double>(took), 0.99) << took;
  EXPECT_LE(Uart().pauses, 4 * bytes);
  CloseSerialPort();
}

TEST_F(ProgrammerLinkTest, ProbeRepeatsUntilTheProgrammerAnswers) {
  struct Case {
    const char* name;
    int answerAfterProbes;
    std::int64_t answerDelayUs;
    int probes;
  };
  const Case cases[] = {
      {"answers within 100 ms", 1, 5000, 1},
      {"answers the first probe late", 1, 150000, 2},
      {"answers the third probe", 3, 5000, 3},
  };
  for (const Case& c : cases) {
    SimulatedUart& uart = NewUart();
    uart.answerAfterProbes = c.answerAfterProbes;
    uart.answerDelayUs = c.answerDelayUs;
    OpenDirectly();
    StartProgrammer(true);

    EXPECT_EQ(uart.SentText(), "\x1b" + Probes(c.probes) + kModel201SetUp) << c.name;
    // The answering byte is taken before "4BA4@", which follows 100 ms later.
    const std::size_t setUp = 1 + 2 * static_cast<std::size_t>(c.probes);
    ASSERT_EQ(uart.readsAfterBytes, std::vector<std::size_t>{setUp}) << c.name;
    EXPECT_GE(uart.sentAtUs[setUp] - uart.readsAtUs[0], 100000) << c.name;
    // The probes go out about every 100 ms.
    for (int i = 1; i < c.probes; ++i) {
      const std::int64_t gap = uart.sentAtUs[1 + 2 * i] - uart.sentAtUs[1 + 2 * (i - 1)];
      EXPECT_GE(gap, 100000) << c.name;
      EXPECT_LT(gap, 110000) << c.name;
    }
    CloseSerialPort();
  }
}

// Each bound running out, a port that cannot be had and a device that fails
// give their message, a key, and the output menu again, with the port freed.
TEST_F(ProgrammerLinkTest, FailedTransferReportsAndOffersTheMenuAgain) {
  const std::string noResponse = "Programmer reageert niet. - Druk een toets";
  static constexpr std::size_t kModel201Bytes = 1 + 2 + 20 + 2048 * 44 + 10 + 2;
  struct Case {
    const char* name;
    std::uint8_t target;
    void (*script)(SimulatedUart&);
    std::string message;
    int row;             // absolute
    std::int64_t minUs;  // the virtual time the transfer took at least,
    std::int64_t maxUs;  // and at most
  };
  const Case cases[] = {
      {"CTS never comes", scan::F2,
       [](SimulatedUart& u) {
         u.ctsDrops = {{0, SimulatedUart::kForever}};
       },
       noResponse, 6, 10000000, 10100000},
      {"CTS goes for good mid-transfer", scan::F3,
       [](SimulatedUart& u) {
         u.ctsDrops = {{1000, SimulatedUart::kForever}};
       },
       noResponse, 7, 11000000, 11200000},
      {"CTS goes for good after 78 dots", scan::F3,
       [](SimulatedUart& u) {
         u.ctsDrops = {{24 + 1233 * 44, SimulatedUart::kForever}};
       },
       noResponse, 8, 60000000, 80000000},
      {"the model 201 never answers", scan::F2, [](SimulatedUart& u) { u.answerAfterProbes = 0; },
       noResponse, 6, 30000000, 30200000},
      {"the device fails mid-transfer", scan::F2, [](SimulatedUart& u) { u.failAtByte = 5000; },
       noResponse, 7, 0, 10000000},
      {"the device fails at the closing command", scan::F2,
       [](SimulatedUart& u) { u.failAtByte = kModel201Bytes - 2; }, noResponse, 8, 0, 200000000},
      {"the port is not available", scan::F3, [](SimulatedUart& u) { u.available = false; },
       "Seriele poort /dev/km3712-simulated is niet beschikbaar. - Druk een toets", 6, 0, 1000000},
  };
  for (const Case& c : cases) {
    // Stopped at the message's key.
    SimulatedUart& uart = NewUart();
    c.script(uart);
    host.keys.clear();
    const std::int64_t start = host.nowUs;
    ProgramResult result = Transfer(c.target);
    ASSERT_TRUE(result.keysExhausted) << c.name << "\n" << Dump();
    const std::int64_t took = host.nowUs - start;
    EXPECT_EQ(Text(2, c.row, static_cast<int>(c.message.size())), c.message) << c.name << "\n"
                                                                             << Dump();
    EXPECT_FALSE(ScreenShows("Overgedragen")) << c.name << "\n" << Dump();
    EXPECT_GE(took, c.minUs) << c.name;
    EXPECT_LE(took, c.maxUs) << c.name;
    EXPECT_FALSE(uart.isOpen) << c.name;
    EXPECT_EQ(uart.modemControl, 0) << c.name;
    EXPECT_EQ(uart.writesWithoutCts, 0) << c.name;

    // A key brings the output menu back.
    NewUart();
    c.script(Uart());
    host.keys.clear();
    host.Extended(scan::F5);
    host.Extended(c.target);
    host.Type("x");
    result = Run(kArgs);
    ASSERT_TRUE(result.keysExhausted) << c.name;
    EXPECT_EQ(Text(31, 9, 16), "F1 = KM3712.HEX ") << c.name << "\n" << Dump();
    EXPECT_EQ(Text(31, 18, 20), "Maak uw keuze uit : ") << c.name;
  }
}

// A line that notes when "Overgedragen" first stands on the screen, read at
// every byte written.
class WatchingUart : public SimulatedUart {
 public:
  using SimulatedUart::SimulatedUart;
  std::int64_t transferredAtUs = -1;

  bool WriteByte(std::uint8_t byte) override {
    // Below the two rows of dots: column 2, row 8.
    if (transferredAtUs < 0 && platform::Video.Char(1, 7) == 'O') transferredAtUs = host_.nowUs;
    return SimulatedUart::WriteByte(byte);
  }
};

// Through a driver that tells its queue, and through a bridge that tells
// nothing and takes the bytes far faster than its far end passes them on,
// both streams arrive whole, without a message, at the far end's own rate.
TEST_F(ProgrammerLinkTest, BufferedAndBridgedLinesCarryTheWholeStream) {
  using Kind = SimulatedUart::Kind;
  struct Case {
    const char* name;
    Kind kind;
    int farEndRate;  // bytes per second
    std::uint8_t target;
  };
  const Case cases[] = {
      {"bridge at the line rate, model 201", Kind::Bridge, 960, scan::F2},
      {"bridge at the line rate, series 22", Kind::Bridge, 960, scan::F3},
      {"slow bridge, model 201", Kind::Bridge, 480, scan::F2},
      {"slow bridge, series 22", Kind::Bridge, 480, scan::F3},
      {"adapter at the line rate, series 22", Kind::Driver, 960, scan::F3},
      {"adapter on a slow line, model 201", Kind::Driver, 480, scan::F2},
  };
  for (const Case& c : cases) {
    WatchingUart uart(host);
    uart.kind = c.kind;
    uart.capacity = c.kind == Kind::Bridge ? 30000 : 4096;
    uart.lineBytesPerSecond = c.farEndRate;
    platform::SetSerialDevice(&uart);
    host.keys.clear();
    ProgramResult result = Transfer(c.target);
    ASSERT_TRUE(result.keysExhausted) << c.name << "\n" << Dump();

    const std::string stream =
        c.target == scan::F2
            ? "\x1b" + Probes(1) + kModel201SetUp + RecordStream() + "P\r"
            : "\x1b" + kSeries22Copy + RecordStream() + "CO RA 0 8000 TO DE 0 79 33\r";
    EXPECT_EQ(Text(30, 2, 19), "KM3712 - Keuze Menu") << c.name << "\n" << Dump();
    ASSERT_EQ(uart.sent.size(), stream.size()) << c.name;
    EXPECT_TRUE(uart.SentText() == stream) << c.name;
    EXPECT_EQ(uart.writesWithoutCts, 0) << c.name;
    EXPECT_EQ(uart.closes, 1) << c.name;
    // Never more than about a second of line time queued where the device
    // tells it; where it does not, the line's rate.
    if (c.kind == Kind::Driver) {
      EXPECT_LE(uart.mostQueued, 961u) << c.name;
    }
    if (c.kind == Kind::Bridge && c.farEndRate == 960) {
      EXPECT_LE(uart.mostQueued, 40u) << c.name;
    }
    const double seconds = static_cast<double>(uart.leftAtUs.back() - uart.sentAtUs.front()) / 1e6;
    EXPECT_LT(seconds * c.farEndRate, static_cast<double>(stream.size()) / 0.99 + 1500)
        << c.name << ": the line stood idle";
    // "Overgedragen" once the end record has left. A bridge that passes the
    // bytes on more slowly than the line rate holds what it has taken in
    // its own buffers, unseen.
    const std::size_t endRecordCr = stream.size() - (c.target == scan::F2 ? 3 : 28);
    ASSERT_EQ(uart.sent[endRecordCr], '\r') << c.name;
    ASSERT_GE(uart.transferredAtUs, 0) << c.name;
    if (c.kind == Kind::Driver) {
      EXPECT_GE(uart.transferredAtUs, uart.leftAtUs[endRecordCr]) << c.name;
    }
    if (c.kind == Kind::Bridge && c.farEndRate == 960) {
      EXPECT_GE(uart.transferredAtUs, uart.leftAtUs[endRecordCr] - 50000) << c.name;
    }
  }
}

// A line that stops moving is given up once nothing has moved for 10 s:
// where the device tells its queue, from the moment it last shrank; where
// it does not, from the last byte its full buffer took, with the longer
// allowance such a bridge needs. CTS low for 10 s is given up whatever the
// queue does.
TEST_F(ProgrammerLinkTest, AStalledLineIsGivenUpAfterItsLastMove) {
  using Kind = SimulatedUart::Kind;
  struct Case {
    const char* name;
    Kind kind;
    bool ctsGoes;  // for good, after 20000 bytes; else the far end stops taking them
    std::int64_t afterUs;
  };
  const Case cases[] = {
      {"the adapter's line stops", Kind::Driver, false, 10000000},
      {"CTS goes while the adapter's queue drains", Kind::Driver, true, 10000000},
      {"the bridge's far end stops", Kind::Bridge, false, 60000000},
      {"CTS goes on a bridge", Kind::Bridge, true, 10000000},
  };
  constexpr std::size_t kStopsAfter = 20000;
  for (const Case& c : cases) {
    SimulatedUart uart(host);
    uart.kind = c.kind;
    uart.capacity = c.kind == Kind::Bridge ? 30000 : 4096;
    if (c.ctsGoes) {
      uart.ctsDrops = {{kStopsAfter, SimulatedUart::kForever}};
    } else {
      uart.lineStopsAfter = kStopsAfter;
    }
    platform::SetSerialDevice(&uart);
    host.keys.clear();
    ProgramResult result = Transfer(scan::F3);
    ASSERT_TRUE(result.keysExhausted) << c.name << "\n" << Dump();
    EXPECT_TRUE(ScreenShows("Programmer reageert niet. - Druk een toets")) << c.name << "\n"
                                                                           << Dump();
    EXPECT_FALSE(ScreenShows("Overgedragen")) << c.name;
    EXPECT_FALSE(uart.isOpen) << c.name;

    // The last move: the queue's last shrinking, the last byte taken, or
    // CTS going.
    std::int64_t lastMoveUs = uart.sentAtUs.back();
    if (c.kind == Kind::Driver && !c.ctsGoes) lastMoveUs = uart.leftAtUs[kStopsAfter - 1];
    if (c.ctsGoes) lastMoveUs = uart.sentAtUs[kStopsAfter - 1];
    EXPECT_GE(host.nowUs - lastMoveUs, c.afterUs) << c.name;
    EXPECT_LT(host.nowUs - lastMoveUs, c.afterUs + 50000) << c.name;
    if (c.kind == Kind::Bridge && !c.ctsGoes) {
      EXPECT_EQ(uart.sent.size(), kStopsAfter + 30000) << c.name;
    }
  }
}

// The message of a port that cannot be had keeps to its line in the window
// (columns 2 to 78): a long device name gives way from the left.
TEST_F(ProgrammerLinkTest, ALongPortNameGivesWayFromTheLeft) {
  const std::string byId = "/dev/serial/by-id/";
  struct Case {
    std::string device;
    std::string shown;
  };
  const std::string longest = byId + "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  const Case cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {std::string(25, 'a'), std::string(25, 'a')},  // the most that fits
      {"b" + std::string(25, 'a'), "..." + std::string(22, 'a')},
      {longest, "..." + longest.substr(longest.size() - 22)},
      {byId + std::string(300, 'c') + "-port0", "..." + std::string(16, 'c') + "-port0"},
  };
  for (const Case& c : cases) {
    NewUart().available = false;
    host.keys.clear();
    host.Extended(scan::F5);
    host.Extended(scan::F3);
    ProgramResult result = Run({"--serial=" + c.device});
    ASSERT_TRUE(result.keysExhausted) << c.device;
    const std::string line = "Seriele poort " + c.shown + " is niet beschikbaar. - Druk een toets";
    EXPECT_LE(line.size(), 77u);
    EXPECT_EQ(Text(2, 6, 77), line + std::string(77 - std::min<std::size_t>(line.size(), 77), ' '))
        << c.device << "\n"
        << Dump();
    EXPECT_EQ(Text(2, 7, 77), std::string(77, ' ')) << c.device << "\n" << Dump();
    EXPECT_EQ(Uart().openedName, "") << "never opened";
  }
}

// Ctrl+C typed while the transfer waits on the line ends the program there,
// not once the transfer is done.
TEST_F(ProgrammerLinkTest, CtrlCTypedDuringATransferEndsItAtOnce) {
  for (SimulatedUart::Kind kind : {SimulatedUart::Kind::Driver, SimulatedUart::Kind::Bridge}) {
    SimulatedUart& uart = NewUart();
    uart.kind = kind;
    uart.capacity = 30000;
    host.keys.clear();
    host.stop = platform::StopRequest::None;
    host.Extended(scan::F5);
    host.Extended(scan::F3);
    host.Key(3);
    ProgramResult result = Run(kArgs);
    EXPECT_FALSE(result.keysExhausted);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_LT(uart.sent.size(), 2000u);
    EXPECT_FALSE(uart.isOpen);
  }
  host.stop = platform::StopRequest::None;
}

// After a failure the user can try again, and the second transfer is whole.
TEST_F(ProgrammerLinkTest, RetryAfterAFailureSendsTheWholeStream) {
  Uart().failAtByte = 3;  // the first try breaks off after "\x1b" "CO"
  host.Extended(scan::F5);
  host.Extended(scan::F3);
  host.Type("x");
  host.Extended(scan::F3);
  ProgramResult result = Run(kArgs);
  ASSERT_TRUE(result.keysExhausted) << Dump();

  EXPECT_EQ(Uart().opens, 2);
  EXPECT_EQ(Uart().closes, 2);
  EXPECT_EQ(Uart().SentText(),
            "\x1b"
            "CO"
            "\x1b" +
                kSeries22Copy + RecordStream() + "CO RA 0 8000 TO DE 0 79 33\r");
  EXPECT_EQ(Text(30, 2, 19), "KM3712 - Keuze Menu") << Dump();
}

// Ctrl+C, SIGTERM or a hang-up while the program waits on the programmer
// ends the program at once, and the port goes free with its modem lines
// dropped.
TEST_F(ProgrammerLinkTest, AStopDuringATransferFreesThePort) {
  // Raises the stop as it takes the given byte.
  class StoppingUart : public SimulatedUart {
   public:
    StoppingUart(platform::HeadlessHost& host, std::size_t atByte, platform::StopRequest stop)
        : SimulatedUart(host), host_(host), atByte_(atByte), stop_(stop) {}
    bool WriteByte(std::uint8_t byte) override {
      if (sent.size() == atByte_) host_.stop = stop_;
      return SimulatedUart::WriteByte(byte);
    }

   private:
    platform::HeadlessHost& host_;
    std::size_t atByte_;
    platform::StopRequest stop_;
  };

  struct Case {
    const char* name;
    std::uint8_t target;
    std::size_t atByte;
    platform::StopRequest stop;
    int exitCode;
    bool ctsGoes;  // for good, right after the byte that raises the stop
    bool drains;   // an adapter whose line stops with the end record in its queue
  };
  constexpr std::size_t kEndRecordCr = 1 + 23 + 2048 * 44 + 9;
  const Case cases[] = {
      {"SIGTERM between two probes", scan::F2, 1 + 2 * 5, platform::StopRequest::Terminate, 143,
       false, false},
      {"Ctrl+C in the records", scan::F3, 5000, platform::StopRequest::Break, 255, false, false},
      {"a hang-up while CTS is low", scan::F3, 5000, platform::StopRequest::HangUp, 129, true,
       false},
      {"SIGTERM while the end record waits to leave", scan::F3, kEndRecordCr,
       platform::StopRequest::Terminate, 143, false, true},
  };
  for (const Case& c : cases) {
    StoppingUart uart(host, c.atByte, c.stop);
    uart.answerAfterProbes = 0;
    if (c.ctsGoes) uart.ctsDrops = {{c.atByte + 1, SimulatedUart::kForever}};
    if (c.drains) {
      uart.kind = SimulatedUart::Kind::Driver;
      uart.lineStopsAfter = c.atByte - 100;
    }
    platform::SetSerialDevice(&uart);
    host.keys.clear();
    host.stop = platform::StopRequest::None;
    host.Extended(scan::F5);
    host.Extended(c.target);
    const std::int64_t start = host.nowUs;
    ProgramResult result = Run(kArgs);

    EXPECT_FALSE(result.keysExhausted) << c.name;
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
    EXPECT_LT(host.nowUs - start, 2000000 + c.atByte * kByteUs) << c.name;
    // Within the next run of records, not the whole stream.
    EXPECT_LT(uart.sent.size(), c.atByte + 16 * 44 + 1) << c.name;
    EXPECT_FALSE(uart.isOpen) << c.name;
    EXPECT_EQ(uart.closes, 1) << c.name;
    EXPECT_EQ(uart.modemControl, 0) << c.name;
    if (c.drains) {
      EXPECT_EQ(uart.sent.size(), c.atByte + 1) << c.name;
      EXPECT_LT(host.nowUs - uart.sentAtUs.back(), 100000) << c.name << ": the port went late";
    }
  }
  host.stop = platform::StopRequest::None;
}

}  // namespace
