"""Runs the built program in a real terminal and reads the terminal back.

Each Session owns a private tmux server (its own socket) with one pane of
exactly the asked size, running the program in a temporary working
directory; when the program ends, a plain shell takes over the pane so that
a test can prove the terminal is still usable. The exit code is written to a
file rather than the screen, so that the screen shows what the program left;
the program's directory holds only what the test put there and what the
program wrote.

Beside the Session: the steps of the program that tests take on the way to
what they test (start at the main menu, save and load a list), and a reader
of list files of its own.

The binary comes from KM3712_BINARY, the test fixtures from KM3712_FIXTURES.
"""

import atexit
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid
from fractions import Fraction

POLL_SECONDS = 0.02
DEFAULT_TIMEOUT = 5.0
# No test may reach the machine's real serial port (often the system console
# on a virtual machine): a run that names none gets this missing one.
NO_SERIAL_PORT = "/nonexistent/km3712-e2e-serial"

MAIN_MENU = "Maak keuze uit"  # the legend, the last text of the main menu
ENTRY_TITLE = "Invoer frequenties, End=Stop,ESC=opheffen."
# What a terminal needs to be usable again once the program has ended.
USABLE_MODES = ("echo", "icanon", "isig", "icrnl", "opost")


def _path_from(variable):
    path = os.environ.get(variable)
    if not path:
        raise RuntimeError(variable + " is not set")
    return path


def binary_path():
    return _path_from("KM3712_BINARY")


def tool_path():
    """km3712-tool, which runs as a process of its own, not in tmux."""
    return _path_from("KM3712_TOOL")


def fixture_path(name):
    return os.path.join(os.environ.get("KM3712_FIXTURES", ""), name)


# Terminal colours 0-15 and text-mode colours are the same list in a
# different order (red and blue swapped); the mapping is its own inverse.
_CGA_ORDER = (0, 4, 2, 6, 1, 5, 3, 7)


def cga_colour(terminal_colour):
    """The text-mode colour 0-15 that a terminal palette colour stands for."""
    if terminal_colour is None or not 0 <= terminal_colour < 16:
        return None
    return _CGA_ORDER[terminal_colour & 7] + (terminal_colour & 8)


class Cell:
    """One character cell as the terminal shows it."""

    __slots__ = ("char", "fg", "bg", "bold", "underline", "blink", "reverse")

    def __init__(self, char=" ", fg=None, bg=None, bold=False, underline=False,
                 blink=False, reverse=False):
        self.char = char
        self.fg = fg  # palette index, None for the terminal's default
        self.bg = bg
        self.bold = bold
        self.underline = underline
        self.blink = blink
        self.reverse = reverse

    @property
    def cga_fg(self):
        return cga_colour(self.fg)

    @property
    def cga_bg(self):
        return cga_colour(self.bg)

    def key(self):
        return (self.char, self.fg, self.bg, self.bold, self.underline, self.blink, self.reverse)

    def __eq__(self, other):
        return isinstance(other, Cell) and self.key() == other.key()

    def __repr__(self):
        return "Cell(%r, fg=%r, bg=%r%s%s%s%s)" % (
            self.char, self.fg, self.bg, ", bold" if self.bold else "",
            ", underline" if self.underline else "", ", blink" if self.blink else "",
            ", reverse" if self.reverse else "")


# The VT100 line-drawing set, which tmux marks with SO/SI in its captures.
_LINE_DRAWING = dict(zip("jklmnqtuvwxa`fg~0", "\u2518\u2510\u250c\u2514\u253c\u2500\u251c\u2524"
                         "\u2534\u252c\u2502\u2592\u25c6\u00b0\u00b1\u00b7\u2588"))

_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESCAPE = re.compile(r"\x1b(\[[0-9;:?]*[A-Za-z]|\][^\x07\x1b]*(\x07|\x1b\\)|.)")


class _Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = None
        self.bg = None
        self.bold = False
        self.underline = False
        self.blink = False
        self.reverse = False

    def apply(self, params):
        codes = [p for p in params.replace(":", ";").split(";")] if params else ["0"]
        i = 0
        while i < len(codes):
            code = int(codes[i]) if codes[i] else 0
            if code == 0:
                self.reset()
            elif code == 1:
                self.bold = True
            elif code == 22:
                self.bold = False
            elif code == 4:
                self.underline = True
            elif code == 24:
                self.underline = False
            elif code in (5, 6):
                self.blink = True
            elif code == 25:
                self.blink = False
            elif code == 7:
                self.reverse = True
            elif code == 27:
                self.reverse = False
            elif 30 <= code <= 37:
                self.fg = code - 30
            elif 90 <= code <= 97:
                self.fg = code - 90 + 8
            elif code == 39:
                self.fg = None
            elif 40 <= code <= 47:
                self.bg = code - 40
            elif 100 <= code <= 107:
                self.bg = code - 100 + 8
            elif code == 49:
                self.bg = None
            elif code in (38, 48) and i + 1 < len(codes):
                value = None
                if codes[i + 1] == "5" and i + 2 < len(codes):
                    value = int(codes[i + 2])
                    i += 2
                elif codes[i + 1] == "2" and i + 4 < len(codes):
                    value = ("rgb", int(codes[i + 2]), int(codes[i + 3]), int(codes[i + 4]))
                    i += 4
                if code == 38:
                    self.fg = value
                else:
                    self.bg = value
            i += 1

    def cell(self, char):
        return Cell(char, self.fg, self.bg, self.bold, self.underline, self.blink, self.reverse)


def parse_styled(text, width, height):
    """Turns `capture-pane -e -p` output into rows of Cells, line-drawing
    characters as their Unicode box characters. The pen carries over from one
    line to the next, as tmux writes it."""
    pen = _Pen()
    line_drawing = False
    rows = []
    for line in text.split("\n")[:height]:
        row = []
        pos = 0
        while pos < len(line):
            m = _SGR.match(line, pos)
            if m:
                pen.apply(m.group(1))
                pos = m.end()
                continue
            m = _OTHER_ESCAPE.match(line, pos)
            if m:
                pos = m.end()
                continue
            char = line[pos]
            pos += 1
            if char in "\x0e\x0f":
                line_drawing = char == "\x0e"
                continue
            if line_drawing:
                char = _LINE_DRAWING.get(char, char)
            row.append(pen.cell(char))
        while len(row) < width:
            row.append(pen.cell(" "))
        rows.append(row[:width])
    while len(rows) < height:
        rows.append([Cell() for _ in range(width)])
    return rows


def screen_differences(before, after, limit=8):
    """A short account of the cells that differ between two screens of
    Cells; empty when they are the same."""
    diffs = []
    for y, (row_a, row_b) in enumerate(zip(before, after)):
        for x, (a, b) in enumerate(zip(row_a, row_b)):
            if a != b:
                diffs.append("column %d, row %d: %r -> %r" % (x + 1, y + 1, a, b))
    if len(diffs) > limit:
        diffs = diffs[:limit] + ["... %d cells in all" % len(diffs)]
    return "\n".join(diffs)


# Sessions not yet closed; whatever a test leaves open is closed at exit.
_open_sessions = set()


@atexit.register
def _close_all():
    for session in list(_open_sessions):
        session.close()


class Session:
    """The program in a tmux pane of width x height.

    Positions given to the helpers are 1-based, column first, as on the
    program's own screen."""

    def __init__(self, args=(), width=80, height=25, term="tmux-256color", lang="C.UTF-8",
                 files=(), binary=None, default_printer=False, file_size_blocks=None):
        self.width = width
        self.height = height
        self.term = term
        self.lang = lang
        self.binary = binary or binary_path()
        self.socket = "km3712-e2e-%d-%s" % (os.getpid(), uuid.uuid4().hex[:8])
        self.workdir = tempfile.mkdtemp(prefix="km3712-e2e-")
        # The tmux socket and the exit code live apart from the program's
        # directory, and go with the session.
        self.private = tempfile.mkdtemp(prefix="km3712-e2e-tmux-")
        self.exit_file = os.path.join(self.private, "exit-code")
        # No test may reach the machine's real serial port (often the system
        # console on a virtual machine) or its printer: a run that names none
        # gets a port that does not exist and a printer that is a file (a
        # test of the default CUPS destination asks for that one).
        self.args = list(args)
        if not any(a.startswith("--serial=") for a in self.args):
            self.args.append("--serial=" + NO_SERIAL_PORT)
        if not default_printer and not any(a.startswith("--printer=") for a in self.args):
            self.args.append("--printer=" + os.path.join(self.private, "printer.out"))
        # The shell's file-size limit for the program, in its 512-byte blocks.
        self.file_size_blocks = file_size_blocks
        for f in files:
            shutil.copy(f, self.workdir)
        self._started = False

    # -- life cycle ---------------------------------------------------------

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
        env["LANG"] = self.lang
        env["TMUX_TMPDIR"] = self.private
        env.pop("TMUX", None)
        return env

    def tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", os.devnull] + list(args),
                                env=self._env(), capture_output=True, text=True,
                                encoding="utf-8", errors="replace", timeout=20)
        if check and result.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def start(self):
        if shutil.which("tmux") is None:
            raise RuntimeError("tmux is needed for the end-to-end tests")
        # The exit code goes to a file; then a plain shell with a known prompt.
        limit = "ulimit -f %d && " % self.file_size_blocks if self.file_size_blocks else ""
        command = "cd %s && %s%s %s; echo $? > %s; exec sh" % (
            shlex.quote(self.workdir), limit, shlex.quote(self.binary),
            " ".join(shlex.quote(a) for a in self.args), shlex.quote(self.exit_file))
        _open_sessions.add(self)
        try:
            self._start_server(command)
        except BaseException:
            self.close()
            raise

    def _start_server(self, command):
        self._started = True
        self.tmux("start-server", ";",
                  "set-option", "-g", "status", "off", ";",
                  "set-option", "-g", "default-terminal", self.term, ";",
                  "set-option", "-g", "default-shell", "/bin/sh", ";",
                  "set-option", "-g", "remain-on-exit", "off", ";",
                  "set-option", "-sg", "escape-time", "0", ";",
                  "new-session", "-d", "-s", "km", "-x", str(self.width), "-y", str(self.height),
                  "-e", "LANG=" + self.lang, "-e", "PS1=$ ", "-e", "ENV=",
                  "sh", "-c", command)

    def close(self):
        _open_sessions.discard(self)
        if self._started:
            self.tmux("kill-server", check=False)
            self._started = False
        shutil.rmtree(self.workdir, ignore_errors=True)
        shutil.rmtree(self.private, ignore_errors=True)

    def read_file(self, name):
        """The bytes of a file in the program's directory."""
        with open(os.path.join(self.workdir, name), "rb") as f:
            return f.read()

    def write_file(self, name, data):
        with open(os.path.join(self.workdir, name), "wb") as f:
            f.write(data)

    # -- keys ---------------------------------------------------------------

    def send(self, *keys):
        """tmux key names: "F1", "Enter", "Escape", "Up", "C-c", "x" ..."""
        self.tmux("send-keys", "-t", "km", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "km", "-l", text)

    def send_bytes(self, data):
        self.tmux("send-keys", "-t", "km", "-H", *("%02x" % b for b in data))

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "km", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    # -- the screen ---------------------------------------------------------

    def lines(self):
        out = self.tmux("capture-pane", "-t", "km", "-p", "-N")
        rows = out.split("\n")[:self.height]
        rows += [""] * (self.height - len(rows))
        return [r.ljust(self.width)[:self.width] for r in rows]

    def cells(self):
        out = self.tmux("capture-pane", "-t", "km", "-p", "-e", "-N")
        return parse_styled(out, self.width, self.height)

    def text_at(self, column, row, length):
        return self.lines()[row - 1][column - 1:column - 1 + length]

    def dump(self):
        return "\n".join("%2d|%s|" % (i + 1, line) for i, line in enumerate(self.lines()))

    def cursor(self):
        """(column, row, visible), 1-based."""
        out = self.tmux("display-message", "-t", "km", "-p",
                        "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(out[0]) + 1, int(out[1]) + 1, out[2] == "1"

    def alternate_screen(self):
        """Whether the pane shows the terminal's alternate screen."""
        return self.tmux("display-message", "-t", "km", "-p", "#{alternate_on}").strip() == "1"

    def watch_output(self):
        """From now on every byte the program sends to the terminal is kept
        in a file, so that a text shown only for an instant is not missed
        between two looks at the screen."""
        self.output_log = os.path.join(self.private, "output.log")
        open(self.output_log, "wb").close()
        self.tmux("pipe-pane", "-o", "-t", "km", "cat >> " + shlex.quote(self.output_log))

    def wait_for_output(self, text, timeout=DEFAULT_TIMEOUT):
        """Waits until the program has sent the text to the terminal since
        watch_output; gives the time it was first seen."""
        wanted = text.encode("utf-8")
        deadline = time.monotonic() + timeout
        while True:
            with open(self.output_log, "rb") as f:
                if wanted in f.read():
                    return time.monotonic()
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %r in the output; the screen:\n%s"
                                     % (text, "\n".join(self.lines())))
            time.sleep(POLL_SECONDS)

    def wait_for(self, condition, timeout=DEFAULT_TIMEOUT):
        """Waits until the screen contains a text, or a function of the
        screen lines returns true; gives the lines."""
        test = condition if callable(condition) else (lambda ls: any(condition in l for l in ls))
        deadline = time.monotonic() + timeout
        while True:
            lines = self.lines()
            if test(lines):
                return lines
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %r; the screen:\n%s"
                                     % (condition, "\n".join(lines)))
            time.sleep(POLL_SECONDS)

    def settle(self, quiet=0.3, timeout=DEFAULT_TIMEOUT):
        """Waits until the screen has not changed for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        last = self.cells()
        last_change = time.monotonic()
        while time.monotonic() - last_change < quiet:
            if time.monotonic() > deadline:
                raise AssertionError("the screen keeps changing:\n" + self.dump())
            time.sleep(POLL_SECONDS)
            now = self.cells()
            if now != last:
                last, last_change = now, time.monotonic()
        return last

    # -- the end ------------------------------------------------------------

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """The program's exit code, once it has ended."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                with open(self.exit_file) as f:
                    text = f.read()
                if text.endswith("\n"):
                    return int(text)
            except FileNotFoundError:
                pass
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end; the screen:\n" + self.dump())
            time.sleep(POLL_SECONDS)

    def program_pid(self, timeout=DEFAULT_TIMEOUT):
        """The process id of the program (the child of the pane's shell)."""
        shell = int(self.tmux("display-message", "-t", "km", "-p", "#{pane_pid}").strip())
        deadline = time.monotonic() + timeout
        while True:
            try:
                with open("/proc/%d/task/%d/children" % (shell, shell)) as f:
                    children = f.read().split()
                if children:
                    return int(children[0])
            except FileNotFoundError:
                pass
            if time.monotonic() > deadline:
                raise AssertionError("the program is not running")
            time.sleep(POLL_SECONDS)

    def close_terminal(self, timeout=DEFAULT_TIMEOUT):
        """Kills the tmux server, as closing the terminal window would, and
        waits until the program has gone."""
        pid = self.program_pid()
        self.tmux("kill-server")
        deadline = time.monotonic() + timeout
        while not process_gone(pid):
            if time.monotonic() > deadline:
                raise AssertionError("the program lives on")
            time.sleep(POLL_SECONDS)

    def shell(self, command, marker, timeout=DEFAULT_TIMEOUT):
        """Types a command into the shell that follows the program and waits
        until `marker` shows; gives the screen lines."""
        self.type(command)
        self.send("Enter")
        return self.wait_for(marker, timeout)

    def terminal_modes(self, timeout=DEFAULT_TIMEOUT):
        """The settings `stty -a` reports in the shell after the program."""
        lines = self.shell("stty -a; echo STTY-DONE", lambda ls: any(
            l.startswith("STTY-DONE") for l in ls), timeout)
        text = " ".join(lines)
        return set(re.split(r"[\s;]+", text))

    def missing_modes(self, extra=()):
        """The usable-terminal modes, and `extra` ones, that `stty -a` does
        not report; empty when the terminal is as it should be."""
        modes = self.terminal_modes()
        return [m for m in USABLE_MODES + tuple(extra) if m not in modes]


def process_gone(pid):
    """Whether the process has ended (a zombie counts: it runs no more)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] in ("Z", "X")
    except FileNotFoundError:
        return True


# -- the program's own steps -------------------------------------------------

# Each way of ending the program from outside while it waits, with the exit
# code it gives.
ENDS = (("Ctrl+C", lambda s: s.send("C-c"), 255),
        ("SIGTERM", lambda s: os.kill(s.program_pid(), signal.SIGTERM), 143),
        ("SIGHUP", lambda s: os.kill(s.program_pid(), signal.SIGHUP), 129))
# Far less than any wait on a device gives up after: an end that comes within
# this was acted on while the program waited.
END_BOUND = 3.0


def start_at_main_menu(test, **options):
    """A Session for a test case, closed when the test ends, started and
    showing the main menu. The options are those of Session."""
    session = Session(**options)
    test.addCleanup(session.close)
    session.start()
    session.wait_for(MAIN_MENU)
    return session


def save_list(session, name):
    """F4 from the main menu with a file name; back at the main menu."""
    session.send("F4")
    session.wait_for("Voer filenaam in : ")
    session.type(name)
    session.send("Enter")
    session.wait_for(MAIN_MENU)


def load_list(session, name):
    """F3 from the main menu with a list file's name (without .km3); back at
    the main menu with it loaded."""
    session.send("F3")
    session.wait_for("Voer filenaam in")
    session.type(name)
    session.send("Enter")
    session.wait_for("Momenteel geladen %s.km3" % name)
    session.send("Escape")
    session.wait_for(MAIN_MENU)


def real6_value(six):
    """The exact value of a six-byte real, read apart from the program:
    exponent biased by 129, a 39-bit fraction with a hidden 1, sign in the top
    bit of the last byte."""
    if six[0] == 0:
        return Fraction(0)
    fraction = int.from_bytes(six[1:5], "little") | (six[5] & 0x7F) << 32
    value = (1 + Fraction(fraction, 1 << 39)) * Fraction(2) ** (six[0] - 129)
    return -value if six[5] & 0x80 else value


def list_values(data):
    """The values of a list file's bytes: transmit, then receive, channel
    by channel."""
    return [real6_value(data[i:i + 6]) for i in range(0, len(data), 6)]


def run_tests(name):
    """unittest.main for one e2e file, with a one-line summary at the end."""
    program = unittest.main(module="__main__", exit=False, verbosity=2)
    result = program.result
    failed = len(result.failures) + len(result.errors)
    # An error in a class's set-up counts as a failure but ran no test.
    passed = max(0, result.testsRun - failed - len(result.skipped))
    print("%s: %d passed, %d failed, %d skipped" % (name, passed, failed, len(result.skipped)))
    sys.exit(0 if result.wasSuccessful() else 1)
