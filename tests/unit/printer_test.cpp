#include "platform/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/cups_reasons.h"
#include "platform/headless_host.h"
#include "platform/host.h"

namespace fs = std::filesystem;

namespace {

struct ReasonCase {
  const char* reason;
  bool stops;
};

TEST(CupsReasons, TheOnesThatKeepAPrinterFromPrinting) {
  const ReasonCase cases[] = {
      {"none", false},
      {"paused", true},
      {"offline-report", true},
      {"offline-warning", false},
      {"media-empty", true},
      {"media-empty-warning", true},
      {"media-needed-report", true},
      {"cover-open-error", true},
      {"toner-low-warning", false},
      {"marker-supply-low-report", false},
      {"other-error", true},
      {"error", false},  // no "-error" suffix
  };
  for (const ReasonCase& c : cases)
    EXPECT_EQ(platform::CupsReasonStopsPrinting(c.reason), c.stops) << c.reason;
}

struct KindCase {
  const char* destination;
  const char* kind;
};

const char* KindOf(const platform::Printer& printer) {
  if (dynamic_cast<const platform::CupsPrinter*>(&printer)) return "cups";
  if (dynamic_cast<const platform::DevicePrinter*>(&printer)) return "device";
  if (dynamic_cast<const platform::FilePrinter*>(&printer)) return "file";
  return "?";
}

TEST(MakePrinter, TheDestinationPicksTheKind) {
  const KindCase cases[] = {
      {"", "cups"},
      {"kantoor", "cups"},
      {"/dev/usb/lp0", "device"},
      {"/dev/lp0", "device"},
      {"./lijst.prn", "file"},
      {"/tmp/lijst.prn", "file"},
      // QUEUE/INSTANCE as lp takes it, unless QUEUE is a folder here.
      {"pdf/dubbel", "cups"},
      {"uit/lijst.prn", "file"},
      {"uit/", "file"},
      {"a/b/c", "file"},
  };
  const fs::path before = fs::current_path();
  std::string pattern = (fs::temp_directory_path() / "km3712-kind-XXXXXX").string();
  const fs::path here = mkdtemp(pattern.data());
  fs::create_directory(here / "uit");
  fs::current_path(here);
  for (const KindCase& c : cases)
    EXPECT_STREQ(KindOf(*platform::MakePrinter(c.destination)), c.kind) << c.destination;
  fs::current_path(before);
  fs::remove_all(here);
}

class PrinterFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "km3712-printer-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir;
};

TEST_F(PrinterFiles, PlainFileIsCreatedThenAppendedTo) {
  platform::FilePrinter printer((dir / "lijst.prn").string());
  ASSERT_TRUE(printer.Ready());
  ASSERT_TRUE(printer.Print("een\r\n\f"));
  ASSERT_TRUE(printer.Ready());
  ASSERT_TRUE(printer.Print("twee\r\n"));
  EXPECT_EQ(Contents(dir / "lijst.prn"), "een\r\n\f" + std::string("twee\r\n"));
}

TEST_F(PrinterFiles, PlainFileThatCannotBeOpenedIsNotReady) {
  EXPECT_FALSE(platform::FilePrinter((dir / "geen" / "lijst.prn").string()).Ready());
  EXPECT_FALSE(platform::FilePrinter(dir.string()).Ready());  // a directory
}

// Prints 500 bytes under a file size limit of 100: the printer is ready,
// the printout fails. False when it was printed after all.
bool PrintPastSizeLimit(platform::FilePrinter& printer) {
  struct rlimit previous;
  if (getrlimit(RLIMIT_FSIZE, &previous) != 0) return true;
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = previous;
  small.rlim_cur = 100;
  const bool limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
  const bool ready = printer.Ready();
  const bool printed = printer.Print(std::string(500, 'x'));
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_TRUE(limited);
  EXPECT_TRUE(ready);
  return printed;
}

// A printout that runs out of room is taken back: the file keeps only the
// jobs before it.
TEST_F(PrinterFiles, FailedPrintoutIsCutOffTheFile) {
  fs::path path = dir / "lijst.prn";
  platform::FilePrinter printer(path.string());
  ASSERT_TRUE(printer.Ready());
  ASSERT_TRUE(printer.Print("eerste\r\n"));

  EXPECT_FALSE(PrintPastSizeLimit(printer));
  EXPECT_EQ(Contents(path), "eerste\r\n");
}

// A file that the failed printout made goes again: nothing half-printed stays.
TEST_F(PrinterFiles, FailedPrintoutRemovesTheFileItMade) {
  fs::path path = dir / "nieuw.prn";
  platform::FilePrinter printer(path.string());
  EXPECT_FALSE(PrintPastSizeLimit(printer));
  EXPECT_FALSE(fs::exists(path));
}

TEST(PrintFormat, TheThreeWords) {
  EXPECT_EQ(platform::PrintFormatNamed("auto"), platform::PrintFormat::Auto);
  EXPECT_EQ(platform::PrintFormatNamed("raw"), platform::PrintFormat::Raw);
  EXPECT_EQ(platform::PrintFormatNamed("pdf"), platform::PrintFormat::Pdf);
  EXPECT_EQ(platform::PrintFormatNamed("PDF"), std::nullopt);
  EXPECT_EQ(platform::PrintFormatNamed(""), std::nullopt);
}

TEST_F(PrinterFiles, DeviceIsNeverCreated) {
  EXPECT_FALSE(platform::MakePrinter("/dev/km3712-no-such-printer")->Ready());
  for (fs::path path : {dir / "lp0", fs::path("/dev/km3712-no-such-printer")}) {
    EXPECT_FALSE(platform::DevicePrinter(path.string()).Ready()) << path;
    EXPECT_FALSE(platform::DevicePrinter(path.string()).Print("x")) << path;
    EXPECT_FALSE(fs::exists(path)) << path;
  }
}

// A device without a printer status is ready when it opens; one that
// refuses the bytes fails the printout.
TEST_F(PrinterFiles, DeviceWithoutStatus) {
  platform::DevicePrinter null("/dev/null");
  EXPECT_TRUE(null.Ready());
  EXPECT_TRUE(null.Print(std::string(100000, 'x')));

  platform::DevicePrinter full("/dev/full");
  EXPECT_TRUE(full.Ready());
  EXPECT_FALSE(full.Print("x"));
}

// A device that takes nothing for the stall time, or whose other end goes
// away, fails the printout without hanging or ending the program.
TEST_F(PrinterFiles, DeviceThatStallsOrGoesAway) {
  fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  platform::DevicePrinter printer(fifo.string(), 50);
  EXPECT_FALSE(printer.Ready());  // nobody reads the other end

  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(printer.Ready());
  EXPECT_FALSE(printer.Print(std::string(1 << 20, 'x')));

  ASSERT_TRUE(printer.Ready());
  std::thread closer([reader] {
    usleep(20000);
    close(reader);
  });
  EXPECT_FALSE(printer.Print(std::string(1 << 20, 'x')));
  closer.join();
}

// A device that takes nothing holds the printout no longer than until the
// program is told to end.
TEST_F(PrinterFiles, DeviceWaitEndsWhenTheProgramIsToEnd) {
  fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  platform::HeadlessHost host;
  platform::SetHost(&host);
  platform::DevicePrinter printer(fifo.string(), 24 * 3600 * 1000);
  ASSERT_TRUE(printer.Ready());
  host.stop = platform::StopRequest::Terminate;
  EXPECT_FALSE(printer.Print(std::string(1 << 20, 'x')));
  platform::SetHost(nullptr);
  close(reader);
}

}  // namespace
