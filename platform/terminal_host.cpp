#include "platform/terminal_host.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <exception>
#include <string>
#include <string_view>

#include "core/files/cp437.h"
#include "platform/video.h"

namespace platform {

ColourMode ChooseColourMode(bool hasColours, int colours, int pairs) {
  if (!hasColours) return ColourMode::Mono;
  if (colours >= 16 && pairs >= 129) return ColourMode::Sixteen;
  // The Linux console has exactly 64 pairs, one short of 1 + 63.
  if (colours >= 8 && pairs >= 64) return ColourMode::Eight;
  return ColourMode::Mono;
}

int CursesColour(int cga) {
  static constexpr int kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kOrder[cga & 7] + (cga & 8);
}

CellStyle StyleForAttr(std::uint8_t attr, ColourMode mode, int pairs) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  CellStyle style;
  style.blink = (attr & 0x80) != 0;
  switch (mode) {
    case ColourMode::Sixteen:
      style.pair = 1 + bg * 16 + fg;
      break;
    case ColourMode::Eight:
      style.pair = 1 + bg * 8 + (fg & 7);
      style.bold = (fg & 8) != 0;
      if (style.pair >= pairs) {
        // Only grey on grey falls off the end: a blank in black on grey
        // looks the same.
        style.pair = 1 + bg * 8;
        style.blank = true;
      }
      break;
    case ColourMode::Mono:
      // As the monochrome adapter showed it: 70h is reverse video, a
      // foreground of 1 underlines, the intensity bit brightens.
      style.reverse = bg == 7;
      style.underline = !style.reverse && (fg & 7) == 1;
      style.bold = (fg & 8) != 0;
      break;
  }
  return style;
}

CellStyle StyleForBlank(std::uint8_t attr, ColourMode mode, int pairs) {
  if (mode != ColourMode::Mono)
    return StyleForAttr(static_cast<std::uint8_t>((attr & 0x70) | 0x07), mode, pairs);
  CellStyle style = StyleForAttr(attr, mode, pairs);
  style.bold = false;
  style.blink = false;
  return style;
}

std::vector<PairColours> ColourPairs(ColourMode mode, int pairs) {
  std::vector<PairColours> result;
  if (mode == ColourMode::Mono) return result;
  const int foregrounds = mode == ColourMode::Sixteen ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < foregrounds; ++fg) {
      int pair = 1 + bg * foregrounds + fg;
      if (pair < pairs) result.push_back({pair, CursesColour(fg), CursesColour(bg)});
    }
  return result;
}

namespace {

constexpr std::uint8_t kF1 = 59, kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
                       kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;

constexpr KeySequence kAlternateKeys[] = {
    // F1-F4: xterm and VT100 keypad, rxvt and VT220, Linux console
    {"\033OP", kF1},
    {"\033[11~", kF1},
    {"\033[[A", kF1},
    {"\033OQ", kF1 + 1},
    {"\033[12~", kF1 + 1},
    {"\033[[B", kF1 + 1},
    {"\033OR", kF1 + 2},
    {"\033[13~", kF1 + 2},
    {"\033[[C", kF1 + 2},
    {"\033OS", kF1 + 3},
    {"\033[14~", kF1 + 3},
    {"\033[[D", kF1 + 3},
    {"\033[15~", kF1 + 4},
    {"\033[[E", kF1 + 4},
    {"\033[17~", kF1 + 5},
    {"\033[18~", kF1 + 6},
    {"\033[19~", kF1 + 7},
    {"\033[20~", kF1 + 8},
    {"\033[21~", kF1 + 9},
    // Home and End: VT220 and Linux console, rxvt, xterm in both cursor modes
    {"\033[1~", kHome},
    {"\033[7~", kHome},
    {"\033[H", kHome},
    {"\033OH", kHome},
    {"\033[4~", kEnd},
    {"\033[8~", kEnd},
    {"\033[F", kEnd},
    {"\033OF", kEnd},
    // arrows in normal and application cursor mode
    {"\033[A", kUp},
    {"\033OA", kUp},
    {"\033[B", kDown},
    {"\033OB", kDown},
    {"\033[C", kRight},
    {"\033OC", kRight},
    {"\033[D", kLeft},
    {"\033OD", kLeft},
    {"\033[2~", kIns},
    {"\033[3~", kDel},
    {"\033[5~", kPgUp},
    {"\033[6~", kPgDn},
};

}  // namespace

std::span<const KeySequence> AlternateKeySequences() { return kAlternateKeys; }

std::string CannotShowScreensText(std::string_view term, TerminalType type) {
  const char* why = type == TerminalType::NoCursorAddressing
                        ? "dat type kan de cursor niet plaatsen"
                    : type == TerminalType::Unknown ? "dat type is onbekend"
                                                    : "het gaat niet open";
  return "km3712: de terminal (TERM=" + std::string(term) + ") kan de schermen niet tonen: " + why +
         ". Zet TERM op het type van de terminal, bijvoorbeeld TERM=xterm-256color.";
}

std::optional<std::uint8_t> DosByteForChar(char32_t ch) {
  switch (ch) {
    case 0:  // Ctrl+Space: no character the program could use
      return std::nullopt;
    case 8:
    case 127:
      return 8;
    case 10:
    case 13:
      return 13;
    default:
      break;
  }
  if (ch < 0x80) return static_cast<std::uint8_t>(ch);
  // The glyphs of bytes below 80h are no keys: a typed heart must not
  // arrive as Ctrl+C.
  std::optional<std::uint8_t> byte = UnicodeToCp437(ch);
  if (byte && *byte >= 0x80) return byte;
  return std::nullopt;
}

namespace {

// Own key codes for the alternate sequences, far above curses' own.
constexpr int kOwnKeyBase = 0x4000;

constexpr std::string_view kTooSmall = "Vergroot het venster tot 80x25";

// Signals only set these and wake the key wait through a pipe.
volatile std::sig_atomic_t gInterrupted = 0;
volatile std::sig_atomic_t gTerminated = 0;
volatile std::sig_atomic_t gHungUp = 0;
volatile std::sig_atomic_t gResized = 0;
int gWakeRead = -1;
int gWakeWrite = -1;

void OnSignal(int sig) {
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
        s = end;
        continue;
      }
    }
    if (gResetLength + 1 < sizeof gResetBytes) gResetBytes[gResetLength++] = *s;
  }
}

// putp writes through stdio, not through curses' own output buffer.
void SendCapability(const char* s) {
  putp(s);
  std::fflush(stdout);
}

const char* Capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return nullptr;
  return s;
}

// The screens are drawn cell by cell: a terminal type that cannot put the
// cursor anywhere (dumb, a printing terminal) or that terminfo does not
// know would show nothing usable.
TerminalType CheckTerminalType() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return TerminalType::Unknown;
  bool can = Capability("cup") != nullptr;
  del_curterm(cur_term);
  return can ? TerminalType::Usable : TerminalType::NoCursorAddressing;
}

class TerminalHost;
TerminalHost* gLiveHost = nullptr;

class TerminalHost final : public Host {
 public:
  ~TerminalHost() override;
  bool Open();

  void Present() override;
  bool KeyWaiting() override;
  std::uint8_t ReadKeyByte() override;
  void FlushKeys() override;
  StopRequest PendingStop() override;
  bool WaitForDevice(int fd, short events, int timeoutMs) override;
  void Delay(int ms) override;
  std::int64_t NowMs() override;
  void Sleep(int microseconds) override;
  void Bell() override;
  void Sound(int hz) override;
  void NoSound() override;
  Date Today() override;
  bool ColourDisplay() override { return mode_ != ColourMode::Mono; }
  void Shutdown() override;

 private:
  void SetUpSignals();
  void SetUpColours();
  void SetUpGlyphs();
  void SetUpKeys();

  void Pump();
  void WaitForInput(int timeoutMs);
  void TakeSignals();
  void OnKeyCode(int code);
  void OnChar(wint_t ch);
  void Queue(std::uint8_t byte);
  void QueueExtended(std::uint8_t scan);
  void Stop(StopRequest request);
  bool Stopped() {
    TakeSignals();
    return stop_ != StopRequest::None;
  }

  void Draw();
  void DrawNotice();
  void ShowCursor(bool visible);

  SCREEN* screen_ = nullptr;
  bool open_ = false;
  bool utf8_ = false;
  ColourMode mode_ = ColourMode::Mono;
  std::array<wchar_t, 256> wideGlyphs_{};
  std::array<chtype, 256> narrowGlyphs_{};
  struct Look {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool blank = false;
  };
  std::array<Look, 256> looks_{};       // by attribute byte
  std::array<Look, 256> blankLooks_{};  // the same, for a blank
  const char* cursorShapeReset_ = nullptr;

  std::deque<std::uint8_t> keys_;
  StopRequest stop_ = StopRequest::None;
  bool soundOn_ = false;

  bool redrawAll_ = true;  // after a resize: clear the terminal first
  bool haveShown_ = false;
  VideoState shown_;
  int cursorShown_ = -1;  // what curs_set last set; -1 before the first
};

TerminalHost::~TerminalHost() {
  Shutdown();
  if (gLiveHost == this) gLiveHost = nullptr;
}

void RestoreAtExit() {
  if (gLiveHost != nullptr) gLiveHost->Shutdown();
}

std::terminate_handler gPreviousTerminate = nullptr;

void RestoreAndTerminate() {
  RestoreAtExit();
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

bool TerminalHost::Open() {
  // LC_CTYPE only: the program's number formatting must not follow the
  // user's locale.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  gTtyFd = isatty(STDIN_FILENO) ? STDIN_FILENO : STDOUT_FILENO;
  gHaveShellModes = tcgetattr(gTtyFd, &gShellModes) == 0;

  // Our handlers go in before curses starts, so that it leaves them alone.
  SetUpSignals();

  TerminalType type = CheckTerminalType();
  if (type == TerminalType::Usable) screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "%s\n", CannotShowScreensText(term != nullptr ? term : "", type).c_str());
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
      std::signal(sig, SIG_DFL);
    return false;
  }
  set_term(screen_);
  open_ = true;
  gLiveHost = this;

  gResetLength = 0;
  AppendResetString("sgr0");
  AppendResetString("cnorm");
  AppendResetString("Se");
  AppendResetString("rmkx");
  AppendResetString("rmcup");
  gTerminalTaken = 1;
  static bool safetyNetSet = false;
  if (!safetyNetSet) {
    std::atexit(RestoreAtExit);
    gPreviousTerminate = std::set_terminate(RestoreAndTerminate);
    safetyNetSet = true;
  }

  raw();  // Ctrl+C, Ctrl+S and Ctrl+Q arrive as keys
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);

  SetUpColours();
  SetUpGlyphs();
  SetUpKeys();

  // The PC's cursor is an underline.
  if (const char* shape = Capability("Ss"); shape != nullptr && Capability("Se") != nullptr) {
    SendCapability(tiparm(shape, 4));
    cursorShapeReset_ = Capability("Se");
  }

  ResetVideo();
  return true;
}

void TerminalHost::SetUpSignals() {
  if (gWakeRead < 0) {
    int fds[2];
    if (pipe(fds) == 0) {
      for (int fd : fds) {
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

void TerminalHost::SetUpColours() {
  if (has_colors()) start_color();
  mode_ = ChooseColourMode(has_colors(), COLORS, COLOR_PAIRS);
  for (const PairColours& p : ColourPairs(mode_, COLOR_PAIRS))
    init_pair(static_cast<short>(p.pair), static_cast<short>(p.fg), static_cast<short>(p.bg));
  auto lookOf = [](const CellStyle& s) {
    Look look;
    if (s.bold) look.attrs |= A_BOLD;
    if (s.underline) look.attrs |= A_UNDERLINE;
    if (s.reverse) look.attrs |= A_REVERSE;
    if (s.blink) look.attrs |= A_BLINK;
    look.pair = static_cast<short>(s.pair);
    look.blank = s.blank;
    return look;
  };
  for (int a = 0; a < 256; ++a) {
    auto attr = static_cast<std::uint8_t>(a);
    looks_[a] = lookOf(StyleForAttr(attr, mode_, COLOR_PAIRS));
    blankLooks_[a] = lookOf(StyleForBlank(attr, mode_, COLOR_PAIRS));
  }
  // What a resize clears to, around the 80x25 screen: grey on black.
  wbkgdset(stdscr, static_cast<chtype>(' ') | COLOR_PAIR(looks_[0x07].pair));
}

void TerminalHost::SetUpGlyphs() {
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    char32_t u = Cp437ToUnicode(byte);
    // A glyph the font would not give one cell would shift the rest of the
    // row; its ASCII stand-in keeps the layout.
    if (utf8_ && wcwidth(static_cast<wchar_t>(u)) == 1) {
      wideGlyphs_[b] = static_cast<wchar_t>(u);
    } else {
      NarrowGlyph n = Cp437ToNarrow(byte);
      wideGlyphs_[b] = static_cast<wchar_t>(static_cast<unsigned char>(n.ch));
    }
    NarrowGlyph n = Cp437ToNarrow(byte);
    narrowGlyphs_[b] = n.lineDrawing ? NCURSES_ACS(n.ch) : static_cast<chtype>(n.ch);
  }
}

void TerminalHost::SetUpKeys() {
  for (const KeySequence& k : AlternateKeySequences())
    if (key_defined(k.sequence) == 0) define_key(k.sequence, kOwnKeyBase + k.scan);
}

void TerminalHost::Shutdown() {
  if (!open_) return;
  Present();
  open_ = false;
  gTerminalTaken = 0;
  if (cursorShapeReset_ != nullptr) SendCapability(cursorShapeReset_);
  curs_set(1);
  attrset(A_NORMAL);
  keypad(stdscr, FALSE);
  endwin();
  if (gHaveShellModes) tcsetattr(gTtyFd, TCSANOW, &gShellModes);
  delscreen(screen_);
  screen_ = nullptr;
  std::fflush(stdout);
}

void TerminalHost::TakeSignals() {
  if (gResized) {
    gResized = 0;
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resizeterm(ws.ws_row, ws.ws_col);
    redrawAll_ = true;
  }
  if (gInterrupted) Stop(StopRequest::Break);
  if (gTerminated) Stop(StopRequest::Terminate);
  if (gHungUp) Stop(StopRequest::HangUp);
}

void TerminalHost::Stop(StopRequest request) {
  if (stop_ == StopRequest::None) stop_ = request;
  keys_.clear();
}

void TerminalHost::Queue(std::uint8_t byte) {
  if (stop_ == StopRequest::None) keys_.push_back(byte);
}

void TerminalHost::QueueExtended(std::uint8_t scan) {
  Queue(0);
  Queue(scan);
}

void TerminalHost::OnChar(wint_t ch) {
  if (ch == 3) {
    Stop(StopRequest::Break);
    return;
  }
  if (std::optional<std::uint8_t> byte = DosByteForChar(static_cast<char32_t>(ch))) Queue(*byte);
}

void TerminalHost::OnKeyCode(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    QueueExtended(static_cast<std::uint8_t>(kF1 + code - KEY_F(1)));
    return;
  }
  if (code > kOwnKeyBase && code < kOwnKeyBase + 256) {
    QueueExtended(static_cast<std::uint8_t>(code - kOwnKeyBase));
    return;
  }
  switch (code) {
    case KEY_BACKSPACE:
      Queue(8);
      break;
    case KEY_ENTER:
      Queue(13);
      break;
    case KEY_UP:
      QueueExtended(kUp);
      break;
    case KEY_DOWN:
      QueueExtended(kDown);
      break;
    case KEY_LEFT:
      QueueExtended(kLeft);
      break;
    case KEY_RIGHT:
      QueueExtended(kRight);
      break;
    case KEY_HOME:
    case KEY_A1:
      QueueExtended(kHome);
      break;
    case KEY_END:
    case KEY_C1:
      QueueExtended(kEnd);
      break;
    case KEY_PPAGE:
    case KEY_A3:
      QueueExtended(kPgUp);
      break;
    case KEY_NPAGE:
    case KEY_C3:
      QueueExtended(kPgDn);
      break;
    case KEY_IC:
      QueueExtended(kIns);
      break;
    case KEY_DC:
      QueueExtended(kDel);
      break;
    case KEY_BTAB:
      QueueExtended(15);
      break;
    case KEY_RESIZE:
      redrawAll_ = true;
      break;
    default:
      break;  // a key the PC keyboard does not have
  }
}

// Takes everything curses can give without waiting, then notices a
// terminal that has gone away.
void TerminalHost::Pump() {
  if (!open_) return;
  if (gWakeRead >= 0) {
    char buffer[64];
    while (read(gWakeRead, buffer, sizeof buffer) > 0) {
    }
  }
  TakeSignals();
  for (;;) {
    wint_t ch = 0;
    int kind = get_wch(&ch);
    if (kind == ERR) break;
    if (kind == KEY_CODE_YES)
      OnKeyCode(static_cast<int>(ch));
    else
      OnChar(ch);
  }
  struct pollfd in {
    STDIN_FILENO, POLLIN, 0
  };
  if (poll(&in, 1, 0) > 0) {
    int waiting = 0;
    bool gone = (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    // Readable with nothing to read: end of file (also for input that is
    // not a terminal or pipe and cannot tell how much waits).
    if ((in.revents & POLLIN) && (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0))
      gone = true;
    if (gone) Stop(StopRequest::HangUp);
  }
}

// Blocks until input or a signal arrives, or timeoutMs passes (-1: no limit).
void TerminalHost::WaitForInput(int timeoutMs) {
  struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {gWakeRead, POLLIN, 0}};
  int count = gWakeRead >= 0 ? 2 : 1;
  poll(fds, static_cast<nfds_t>(count), timeoutMs);
}

void TerminalHost::Present() {
  if (!open_) return;
  TakeSignals();
  if (!redrawAll_ && haveShown_ && Video.memory == shown_.memory &&
      Video.cursorX == shown_.cursorX && Video.cursorY == shown_.cursorY &&
      Video.cursorVisible == shown_.cursorVisible)
    return;
  if (redrawAll_) {
    clear();
    redrawAll_ = false;
  }
  if (LINES < kRows || COLS < kColumns)
    DrawNotice();
  else
    Draw();
  shown_ = Video;
  haveShown_ = true;
}

void TerminalHost::Draw() {
  const int left = (COLS - kColumns) / 2;
  const int top = (LINES - kRows) / 2;
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      std::uint8_t ch = Video.Char(x, y);
      std::uint8_t attr = Video.Attr(x, y);
      const Look* look = &looks_[attr];
      if (look->blank || ch == 0x00 || ch == 0x20 || ch == 0xFF) {
        ch = ' ';
        look = &blankLooks_[attr];
      }
      if (utf8_) {
        wchar_t text[2] = {wideGlyphs_[ch], L'\0'};
        cchar_t cell;
        setcchar(&cell, text, look->attrs, look->pair, nullptr);
        mvadd_wch(top + y, left + x, &cell);
      } else {
        mvaddch(top + y, left + x, narrowGlyphs_[ch] | look->attrs | COLOR_PAIR(look->pair));
      }
    }
  }
  // Where the cursor stands even while hidden, so that hiding and showing
  // it moves nothing.
  move(top + std::clamp(Video.cursorY, 0, kRows - 1),
       left + std::clamp(Video.cursorX, 0, kColumns - 1));
  if (!Video.cursorVisible) ShowCursor(false);
  refresh();
  if (Video.cursorVisible) ShowCursor(true);
}

void TerminalHost::DrawNotice() {
  ShowCursor(false);
  erase();
  attrset(COLOR_PAIR(looks_[0x07].pair));
  mvaddnstr(0, 0, kTooSmall.data(), std::min<int>(COLS, static_cast<int>(kTooSmall.size())));
  attrset(A_NORMAL);
  refresh();
}

void TerminalHost::ShowCursor(bool visible) {
  int want = visible ? 1 : 0;
  if (cursorShown_ == want) return;
  curs_set(want);
  cursorShown_ = want;
}

// A key that is already there is read without drawing first: the screen
// of that moment lasts no time (the second byte of an extended key, typed
// ahead keys), and drawing it would only make the cursor flicker.
bool TerminalHost::KeyWaiting() {
  Pump();
  if (Stopped()) return false;
  if (keys_.empty()) Present();
  return !keys_.empty();
}

std::uint8_t TerminalHost::ReadKeyByte() {
  for (;;) {
    Pump();
    if (Stopped() || !open_) return 0;
    if (!keys_.empty()) {
      std::uint8_t key = keys_.front();
      keys_.pop_front();
      return key;
    }
    Present();
    WaitForInput(-1);
  }
}

void TerminalHost::FlushKeys() {
  Pump();
  keys_.clear();
}

StopRequest TerminalHost::PendingStop() {
  TakeSignals();
  return stop_;
}

bool TerminalHost::WaitForDevice(int fd, short events, int timeoutMs) {
  Present();
  // A key that came in since the caller last looked ends the wait too.
  const std::size_t queued = keys_.size();
  Pump();
  if (Stopped() || !open_ || keys_.size() != queued) timeoutMs = 0;
  struct pollfd fds[3] = {{fd, events, 0}, {STDIN_FILENO, POLLIN, 0}, {gWakeRead, POLLIN, 0}};
  poll(fds, 3, timeoutMs);  // poll leaves out a negative descriptor
  Pump();
  return fd >= 0 && (fds[0].revents & (events | POLLERR | POLLHUP)) != 0;
}

void TerminalHost::Delay(int ms) {
  Present();
  const std::int64_t end = NowMs() + std::max(ms, 0);
  // Keys typed meanwhile are kept, and Ctrl+C cuts the wait short.
  for (;;) {
    Pump();
    if (Stopped() || !open_) return;
    std::int64_t left = end - NowMs();
    if (left <= 0) return;
    WaitForInput(static_cast<int>(left));
    Present();
  }
}

std::int64_t TerminalHost::NowMs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void TerminalHost::Sleep(int microseconds) {
  if (microseconds <= 0) return;
  struct timespec pause {
    microseconds / 1000000, static_cast<long>(microseconds % 1000000) * 1000
  };
  nanosleep(&pause, nullptr);  // a signal may end it early; callers poll anyway
}

void TerminalHost::Bell() {
  if (open_) beep();
}

// A terminal has no tone: the first of a run of tones rings the bell once.
void TerminalHost::Sound(int /*hz*/) {
  if (soundOn_) return;
  soundOn_ = true;
  Bell();
}

void TerminalHost::NoSound() { soundOn_ = false; }

Date TerminalHost::Today() {
  std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

}  // namespace

std::unique_ptr<Host> MakeTerminalHost() {
  auto host = std::make_unique<TerminalHost>();
  if (!host->Open()) return nullptr;
  return host;
}

}  // namespace platform
