#include "platform/terminal_host.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <string>
#include <string_view>

#include "core/text/cp437.h"
#include "platform/terminal_safety.h"
#include "platform/terminal_tables.h"
#include "platform/video.h"

namespace platform {

namespace {

// Own key codes for the alternate sequences, far above curses' own.
constexpr int kOwnKeyBase = 0x4000;

constexpr std::string_view kTooSmall = "Vergroot het venster tot 80x25";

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
  ForgetLiveHost(this);
}

bool TerminalHost::Open() {
  // LC_CTYPE only: the program's number formatting must not follow the
  // user's locale.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  NoteShellModes();
  InstallSignalHandlers();

  TerminalType type = CheckTerminalType();
  if (type == TerminalType::Usable) screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "%s\n", CannotShowScreensText(term != nullptr ? term : "", type).c_str());
    RemoveSignalHandlers();
    return false;
  }
  set_term(screen_);
  open_ = true;
  SetLiveHost(this);
  ArmCrashReset();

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
    char32_t u = text::Cp437ToUnicode(byte);
    // A glyph the font would not give one cell would shift the rest of the
    // row; its ASCII stand-in keeps the layout.
    if (utf8_ && wcwidth(static_cast<wchar_t>(u)) == 1) {
      wideGlyphs_[b] = static_cast<wchar_t>(u);
    } else {
      text::NarrowGlyph n = text::Cp437ToNarrow(byte);
      wideGlyphs_[b] = static_cast<wchar_t>(static_cast<unsigned char>(n.ch));
    }
    text::NarrowGlyph n = text::Cp437ToNarrow(byte);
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
  DisarmCrashReset();
  if (cursorShapeReset_ != nullptr) SendCapability(cursorShapeReset_);
  curs_set(1);
  attrset(A_NORMAL);
  keypad(stdscr, FALSE);
  endwin();
  RestoreShellModes();
  delscreen(screen_);
  screen_ = nullptr;
  std::fflush(stdout);
}

void TerminalHost::TakeSignals() {
  if (TakeResize()) {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resizeterm(ws.ws_row, ws.ws_col);
    redrawAll_ = true;
  }
  if (const StopRequest signalled = SignalledStop(); signalled != StopRequest::None)
    Stop(signalled);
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
    QueueExtended(static_cast<std::uint8_t>(ScanF1 + code - KEY_F(1)));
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
      QueueExtended(ScanUp);
      break;
    case KEY_DOWN:
      QueueExtended(ScanDown);
      break;
    case KEY_LEFT:
      QueueExtended(ScanLeft);
      break;
    case KEY_RIGHT:
      QueueExtended(ScanRight);
      break;
    case KEY_HOME:
    case KEY_A1:
      QueueExtended(ScanHome);
      break;
    case KEY_END:
    case KEY_C1:
      QueueExtended(ScanEnd);
      break;
    case KEY_PPAGE:
    case KEY_A3:
      QueueExtended(ScanPgUp);
      break;
    case KEY_NPAGE:
    case KEY_C3:
      QueueExtended(ScanPgDn);
      break;
    case KEY_IC:
      QueueExtended(ScanIns);
      break;
    case KEY_DC:
      QueueExtended(ScanDel);
      break;
    case KEY_BTAB:
      QueueExtended(ScanShiftTab);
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
  DrainWakes();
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
  struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
  int count = WakeFd() >= 0 ? 2 : 1;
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
  struct pollfd fds[3] = {{fd, events, 0}, {STDIN_FILENO, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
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
