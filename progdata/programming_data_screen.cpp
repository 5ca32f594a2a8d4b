#include "progdata/programming_data_screen.h"

#include <optional>
#include <string>
#include <string_view>

#include "channels/channel_table.h"
#include "console/console.h"
#include "core/files/safe_file.h"
#include "core/image/eprom_image.h"
#include "core/image/hex_stream.h"
#include "listfile/list_file.h"
#include "progdata/output_menu.h"
#include "serial_link/programmer.h"
#include "serial_link/serial_port.h"

EpromBytes EpromImage;

namespace {

constexpr int kMessagePause = 2000;
constexpr int kWindowColumns = 77;  // the main menu's inner window
constexpr int kDotsPerRow = kWindowColumns;
constexpr int kRecordsPerRun = 16;  // the records between two dots
constexpr const char* kHexFileName = "KM3712.hex";

// Waits for a key and reads it whole, the scan code of an extended key too.
void ReadWholeKey() {
  if (ReadKey() == 0 && KeyPressed()) ReadKey();
}

TestChannelFile ReadTestChannelFile(const char* name) {
  TestChannelFile file;
  file.read = ReadChannelPairs(name, file.pairs, ChannelCount, LongerFile::FirstPairs);
  return file;
}

// The open port, closed again however the transfer ends.
class SerialSession {
 public:
  SerialSession() { OpenSerialPort(); }
  ~SerialSession() {
    try {
      CloseSerialPort();
    } catch (...) {
      // Nothing more can go wrong on a port being let go.
    }
  }
  SerialSession(const SerialSession&) = delete;
  SerialSession& operator=(const SerialSession&) = delete;
};

// A failure message at column 1 of the row below the dots, or below the
// title when no dot was written; it covers "Overgedragen . . ." if that
// stood there already. Then a key.
void ReportFailure(int dots, const std::string& text) {
  GoToXY(1, dots == 0 ? 3 : 4 + (dots - 1) / kDotsPerRow);
  ClearToEndOfLine();
  Write(text);
  ReadWholeKey();
}

void WriteDot(int& dots) {
  Write(".");
  ++dots;
}

void Transferred() {
  WriteLine();
  Write("Overgedragen . . .");
}

// Choice 1. The records go out in runs, each ending with the record after
// which its dot stands. The file takes the place of the old one only once it
// is complete, so a failure never leaves a broken file.
void WriteHexFile() {
  int dots = 0;
  SafeFile file(ScreenSaveSteps);
  std::string pending;
  pending.reserve(kRecordsPerRun * (DataRecordLength + 2));
  bool ok = file.Open(FindListFile(kHexFileName)) &&
            StreamHexRecords(EpromImage, "\r\n", EndRecordForm::Short,
                             [&](std::string_view record, bool dot) {
                               pending += record;
                               if (!dot) return true;
                               if (!file.Write(pending)) return false;
                               pending.clear();
                               WriteDot(dots);
                               return true;
                             }) &&
            file.Write(pending) && file.Commit();
  if (!ok) {
    ReportFailure(dots,
                  std::string(kHexFileName) + " kan niet worden geschreven. - Druk een toets");
    return;
  }
  Transferred();
  Delay(1000);
}

// A long device name (the stable names of USB adapters run to 60 and more)
// gives way from the left, so that the message stays on its line.
std::string PortUnavailableText() {
  const std::string before = "Seriele poort ";
  const std::string after = " is niet beschikbaar. - Druk een toets";
  const std::size_t room = kWindowColumns - before.size() - after.size();
  std::string name = SerialPortName();
  if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
  return before + name + after;
}

// Choices 2 and 3; false when the link failed, after its message.
bool SendToProgrammer(bool model201) {
  int dots = 0;
  try {
    SerialSession port;
    StartProgrammer(model201);
    // A record at a time: the line takes at most 80 characters per text.
    StreamHexRecords(EpromImage, "\r", EndRecordForm::Short,
                     [&](std::string_view record, bool dot) {
                       SendText(record);
                       if (dot) WriteDot(dots);
                       return true;
                     });
    // "Overgedragen" once the stream has left, not when it is queued.
    DrainSerialPort();
    Transferred();
    if (model201) {
      Delay(1000);
      SendText("P\r");
    } else {
      SendText("CO RA 0 8000 TO DE 0 79 33\r");
    }
    return true;
  } catch (const LinkFailure& failure) {
    ReportFailure(dots, failure.status == LinkStatus::PortUnavailable
                            ? PortUnavailableText()
                            : std::string("Programmer reageert niet. - Druk een toets"));
    return false;
  }
}

// The whole EpromImage from the ChannelTable and the test-channel files; may
// leave a message on rows 19 and 20 of the inner window, each after a pause.
void BuildEpromImage() {
  TestChannelFiles files;
  for (const bool receive : {false, true}) {
    const int needed = NeededTestFile(ChannelTable, receive);
    if (needed >= 0) files[needed] = ReadTestChannelFile(TestFileNames[needed]);
  }
  const EpromBuild build = MakeEpromImage(ChannelTable, files);
  EpromImage = build.image;
  if (const TestUse* failed = build.FailedTest()) {
    GoToXY(2, 20);
    Write("FIle ");
    Write(TestFileNames[failed->file]);
    Write(failed->slots == TestSlots::Missing ? " is niet beschikbaar." : " is ongeldig.");
    Delay(kMessagePause);
  }
  if (!build.unset.empty()) {
    const UnsetChannel& first = build.unset.front();
    GoToXY(2, 19);
    Write("Kanaal " + std::to_string(first.channel) + (first.receive ? " RX" : " TX") +
          ": geen instelling voor " + FormatFreq(first.freq) + " MHz.");
    Delay(kMessagePause);
  }
}

}  // namespace

void MakeProgrammingData() {
  BuildEpromImage();
  for (;;) {
    ClearWindow();
    const int choice = OutputMenu();
    if (choice == 1) {
      WriteHexFile();
      return;
    }
    if (choice == 4 || SendToProgrammer(choice == 2)) return;
  }
}
