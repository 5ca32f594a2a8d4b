#include "app/program.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "app/main_menu.h"
#include "app/options.h"
#include "channels/band_check.h"
#include "channels/channel_table.h"
#include "console/console.h"
#include "console/program_state.h"
#include "console/toolkit.h"
#include "core/files/dos_names.h"
#include "core/files/safe_file.h"
#include "core/image/hex_stream.h"
#include "core/print/printed_list.h"
#include "listfile/list_file.h"
#include "platform/program_end.h"
#include "platform/video.h"
#include "print/print_screen.h"
#include "serial_link/serial_port.h"

namespace {

// Today as the title bar and the printout show it.
std::string MakeDateText() {
  platform::Date today = platform::CurrentHost().Today();
  return PrintedDateText(today.day, today.month, today.year);
}

void StartUp(const std::vector<std::string>& args) {
  // A killed save left its temporary file; its process is gone now.
  RemoveStaleTemporaries();
  ResetProgramState();
  ResetConsole();
  ResetScreenStack();
  OpenPrinterChannel();

  CommandLine line = ParseCommandLine(args);
  AllowReservedNames = line.allowReservedNames;
  BandCheckOff = line.bandCheckOff;
  if (line.serialDevice) SerialDeviceName = *line.serialDevice;
  if (line.printer) PrinterDestination = *line.printer;
  if (line.printFormat) PrinterFormat = *line.printFormat;
  if (line.screenMemory) SetScreenMemory(*line.screenMemory);

  DateText = MakeDateText();
  ClearBandLimits();
  InitSerialPort();
  ClearChannelTable();
  MarkChannelTableKept();
}

[[noreturn]] void ExitAfterMenu() {
  SetWindow(1, 1, 80, 25);
  ClearWindow();
  Write("Einde programma");
  NormalVideo();
  GoToXY(1, 24);
  platform::EndProgram(0, "Einde programma\n");
}

// Writes the list into the first free HERSTELn.km3 of one directory (a path
// on disk ending in '/', or "" for the current one); any entry of that name,
// whatever its kind, is taken. False when the directory takes no file, or
// cannot be listed: there a free name cannot be told from one in another
// case, which F3 would load instead.
bool SaveRecoveryIn(const std::string& dir, mode_t mode, std::string& path) {
  const std::array<std::uint8_t, ListFileBytes> image = ListFileImage(ChannelTable);
  for (int n = 1; n < 10000; ++n) {
    const std::string name = "HERSTEL" + std::to_string(n) + ".km3";
    UnlistedFolder unlisted;
    if (FindEntry(dir, name, EntryKind::Any, nullptr, &unlisted)) continue;
    if (unlisted.error != 0) return false;
    path = dir + name;
    if (WriteFileSafely(path, image.data(), image.size(), mode, false)) return true;
    // Another process may have taken the name meanwhile.
    if (!FindEntry(dir, name, EntryKind::Any)) return false;
  }
  return false;
}

// A hang-up or SIGTERM must not cost the user the list typed since the last
// load or save: it goes into the first free HERSTELn.km3, which F3 loads.
// Where the working directory takes no file, the home directory and then the
// temporary directory do, readable by the user alone.
std::string SaveRecoveryFile() {
  if (!ChannelTableChanged()) return {};
  std::string path;
  if (SaveRecoveryIn("", 0666, path)) return "Lijst bewaard in " + path + ".\n";
  const char* home = std::getenv("HOME");
  const char* tmp = std::getenv("TMPDIR");
  for (const char* dir : {home, tmp != nullptr && *tmp != '\0' ? tmp : "/tmp"}) {
    if (dir == nullptr || *dir == '\0') continue;
    std::string prefix = dir;
    if (prefix.back() != '/') prefix += '/';
    if (SaveRecoveryIn(prefix, 0600, path)) return "Lijst bewaard in " + path + ".\n";
  }
  return "Lijst kon niet worden bewaard.\n";
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& args) {
  ProgramResult result;
  try {
    StartUp(args);
    MainMenu();
    ExitAfterMenu();
  } catch (const platform::ProgramEnd& end) {
    result.exitCode = end.code;
    result.trailer = end.trailer;
    result.cause = end.cause;
    if (end.cause == platform::StopRequest::Terminate || end.cause == platform::StopRequest::HangUp)
      result.trailer += SaveRecoveryFile();
  } catch (const Real6Error& error) {
    result.exitCode = error.code;
    result.trailer = platform::RunErrorText(error.code, error.operation);
  } catch (const HexDigitError&) {
    result.exitCode = 2;  // the only way HexDigit ends the program: no message
  } catch (const std::bad_alloc&) {
    result.exitCode = 203;  // heap overflow
    result.trailer = platform::RunErrorText(203, "geheugen");
  } catch (const platform::KeysExhausted&) {
    result.keysExhausted = true;
    result.exitCode = -1;
  }
  platform::CurrentHost().Shutdown();
  return result;
}
