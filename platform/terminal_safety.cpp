/*
 * Turns signals into flags that the host polls, and puts the terminal back when the program ends
 * by a crash, an exit or an uncaught exception. OnSignal sets a flag and writes a byte to a pipe;
 * the host's poll wakes, DrainWakes empties the pipe, and SignalledStop and TakeResize read the
 * flags. A crash uses only modes and bytes stored beforehand, while exit and terminate go through
 * the live host's Shutdown. NoteShellModes must run before curses changes the modes, and
 * ArmCrashReset after terminfo is loaded.
 */
#include "platform/terminal_safety.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>

namespace platform {

namespace {

// Signals only set these and wake the key wait through a pipe.
volatile std::sig_atomic_t gInterrupted = 0;
volatile std::sig_atomic_t gTerminated = 0;
volatile std::sig_atomic_t gHungUp = 0;
volatile std::sig_atomic_t gResized = 0;
int gWakeRead = -1;
int gWakeWrite = -1;

void OnSignal(int sig) {
  // The write below may change errno, which the interrupted code may be about to read.
  int savedErrno = errno;
  switch (sig) {
    case SIGINT:
      gInterrupted = 1;
      break;
    case SIGTERM:
      gTerminated = 1;
      break;
    case SIGHUP:
      gHungUp = 1;
      break;
    case SIGWINCH:
      gResized = 1;
      break;
    default:
      break;
  }
  if (gWakeWrite >= 0) {
    char byte = 0;
    [[maybe_unused]] ssize_t n = write(gWakeWrite, &byte, 1);
  }
  errno = savedErrno;
}

// What a crash needs to give the terminal back without curses: the shell's
// tty modes and the terminal's reset strings, prepared while all is well.
volatile std::sig_atomic_t gTerminalTaken = 0;
int gTtyFd = -1;
struct termios gShellModes;
bool gHaveShellModes = false;
char gResetBytes[512];
std::size_t gResetLength = 0;

void OnFatalSignal(int sig) {
  if (gTerminalTaken) {
    if (gHaveShellModes) tcsetattr(gTtyFd, TCSANOW, &gShellModes);
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, gResetBytes, gResetLength);
  }
  // The signal stays blocked while its handler runs, so this one takes effect on return.
  raise(sig);  // the default action, now that the handler is reset
}

// Appends a terminfo string without its padding marks ("$<5>").
void AppendResetString(const char* capability) {
  const char* s = tigetstr(capability);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  for (; *s != '\0'; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      const char* end = std::strchr(s, '>');
      if (end != nullptr) {
        // The loop's ++s then steps over the '>': "a$<5>b" is stored as "ab".
        s = end;
        continue;
      }
    }
    if (gResetLength + 1 < sizeof gResetBytes) gResetBytes[gResetLength++] = *s;
  }
}

Host* gLiveHost = nullptr;

void RestoreAtExit() {
  if (gLiveHost != nullptr) gLiveHost->Shutdown();
}

std::terminate_handler gPreviousTerminate = nullptr;

// Shutdown disarms the crash reset, so the SIGABRT that follows does not send it a second time.
void RestoreAndTerminate() {
  RestoreAtExit();
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

}  // namespace

void InstallSignalHandlers() {
  if (gWakeRead < 0) {
    int fds[2];
    if (pipe(fds) == 0) {
      for (int fd : fds) {
        // Non-blocking at both ends: a full pipe cannot stall the handler, and DrainWakes stops
        // once the pipe is empty.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
      gWakeRead = fds[0];
      gWakeWrite = fds[1];
    }
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a signal must cut a wait short
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaction(sig, &action, nullptr);

  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &fatal, nullptr);
}

void RemoveSignalHandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    std::signal(sig, SIG_DFL);
}

int WakeFd() { return gWakeRead; }

// Drain before reading the flags: a signal that lands in between leaves its byte, so the next poll
// returns at once.
void DrainWakes() {
  if (gWakeRead < 0) return;
  char buffer[64];
  while (read(gWakeRead, buffer, sizeof buffer) > 0) {
  }
}

StopRequest SignalledStop() {
  if (gInterrupted) return StopRequest::Break;
  if (gTerminated) return StopRequest::Terminate;
  if (gHungUp) return StopRequest::HangUp;
  return StopRequest::None;
}

bool TakeResize() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

void NoteShellModes() {
  // With input redirected, the modes come from the terminal on stdout; if that is none either,
  // restoring does nothing.
  gTtyFd = isatty(STDIN_FILENO) ? STDIN_FILENO : STDOUT_FILENO;
  gHaveShellModes = tcgetattr(gTtyFd, &gShellModes) == 0;
}

void RestoreShellModes() {
  if (gHaveShellModes) tcsetattr(gTtyFd, TCSANOW, &gShellModes);
}

void ArmCrashReset() {
  gResetLength = 0;
  AppendResetString("sgr0");
  AppendResetString("cnorm");
  AppendResetString("Se");
  AppendResetString("rmkx");
  AppendResetString("rmcup");
  // Set last, so that a crash while the buffer fills sends no partial reset.
  gTerminalTaken = 1;
}

void DisarmCrashReset() { gTerminalTaken = 0; }

void SetLiveHost(Host* host) {
  gLiveHost = host;
  static bool safetyNetSet = false;
  // Once only: a second set_terminate would return RestoreAndTerminate itself, which would then
  // call itself without end.
  if (!safetyNetSet) {
    std::atexit(RestoreAtExit);
    gPreviousTerminate = std::set_terminate(RestoreAndTerminate);
    safetyNetSet = true;
  }
}

void ForgetLiveHost(const Host* host) {
  // A host whose Open failed was never registered, and its destructor must not drop another.
  if (gLiveHost == host) gLiveHost = nullptr;
}

}  // namespace platform
