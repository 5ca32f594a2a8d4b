// The terminal host's safety net. Signals only take note and wake the
// host's key wait, since no curses call is safe in a handler; a crash, an
// exit past the host or an uncaught exception still gives the terminal
// back as the shell had it.
#pragma once

#include "platform/host.h"

namespace platform {

// SIGINT, SIGTERM, SIGHUP and SIGWINCH take note and wake the key wait;
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT give the terminal back, then
// take their course. In before curses starts, so that it leaves them alone.
void InstallSignalHandlers();
// All of them back to their default action.
void RemoveSignalHandlers();

// What the key wait polls besides the keyboard (-1 when there is none),
// and emptying it once awake.
int WakeFd();
void DrainWakes();

// The stop a signal asked for, None before one came; Ctrl+C comes before
// SIGTERM, SIGTERM before a hang-up. It stays asked for.
StopRequest SignalledStop();
// Whether the window has changed its size since the last call.
bool TakeResize();

// The shell's terminal modes, noted before the host changes them.
void NoteShellModes();
void RestoreShellModes();

// While the host has the terminal, a crash puts the shell's modes back and
// sends the terminal's reset strings, read from terminfo when armed.
void ArmCrashReset();
void DisarmCrashReset();

// The host that an exit or an uncaught exception shuts down; the first
// call sets up both for the rest of the run. Forgotten only as that host.
void SetLiveHost(Host* host);
void ForgetLiveHost(const Host* host);

}  // namespace platform
