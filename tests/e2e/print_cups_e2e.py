"""F6 through a real CUPS: a private cupsd with a raw queue whose device is a
socket that the test listens on. The printout reaches the socket byte for
byte; a disabled or rejecting queue is a printer that is not ready, and then
nothing is printed."""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True

from harness import END_BOUND, ENDS, Session, run_tests, tool_path
from printout import expected_printout, load_list, print_list, write_list_file

QUEUE = "km3712"
NOT_READY = "Printer is niet gereed - Druk een toets "
START_TIMEOUT = 15.0
JOB_TIMEOUT = 30.0
CUPS_BOUND = 10  # seconds the program gives any exchange with the server
STOP_BOUND = 0.3  # seconds from Ctrl+C or a signal to the end, in any wait on the server

CUPSD_CONF = """\
Listen {dir}/cups.sock
LogLevel debug
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
"""

CUPS_FILES_CONF = """\
ServerRoot {dir}
RequestRoot {dir}/spool
CacheDir {dir}/cache
StateDir {dir}/state
TempDir {dir}/tmp
ErrorLog {dir}/log/error_log
AccessLog {dir}/log/access_log
PageLog {dir}/log/page_log
Printcap {dir}/printcap
User lp
Group lp
SystemGroup root
"""


def why_cupsd_cannot_run():
    """A reason to skip, or None when a private cupsd can be started."""
    if os.geteuid() != 0:
        return "a private cupsd needs root"
    for tool in ("/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/sbin/cupsdisable"):
        if not os.access(tool, os.X_OK):
            return tool + " is not installed (packages cups, cups-client, cups-bsd)"
    try:
        import pwd
        pwd.getpwnam("lp")
    except KeyError:
        return "there is no lp user for cupsd to run its backends as"
    return None


class Listener:
    """The printer at the far end of the socket backend: keeps the bytes of
    every connection."""

    def __init__(self):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen()
        self.port = self.server.getsockname()[1]
        self.jobs = []  # the bytes of each closed connection
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            data = bytearray()
            with conn:
                while True:
                    chunk = conn.recv(65536)
                    if not chunk:
                        break
                    data += chunk
            with self.lock:
                self.jobs.append(bytes(data))

    def received(self):
        with self.lock:
            return list(self.jobs)

    def close(self):
        self.server.close()


class PrivateCups:
    """cupsd on a unix socket in a temporary directory, with one raw queue."""

    def __init__(self, device_uri):
        self.dir = tempfile.mkdtemp(prefix="km3712-cups-")
        os.chmod(self.dir, 0o755)  # the backends run as lp
        for sub in ("spool", "cache", "state", "tmp", "log"):
            os.mkdir(os.path.join(self.dir, sub))
        os.chmod(os.path.join(self.dir, "tmp"), 0o1777)
        for name, text in (("cupsd.conf", CUPSD_CONF), ("cups-files.conf", CUPS_FILES_CONF)):
            with open(os.path.join(self.dir, name), "w") as f:
                f.write(text.format(dir=self.dir))
        self.socket = os.path.join(self.dir, "cups.sock")
        self.env = dict(os.environ, CUPS_SERVER=self.socket)
        self.process = subprocess.Popen(
            ["/usr/sbin/cupsd", "-f", "-c", os.path.join(self.dir, "cupsd.conf"),
             "-s", os.path.join(self.dir, "cups-files.conf")],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + START_TIMEOUT
        # lpstat -r answers 0 also while the scheduler is not up yet, and the
        # socket can exist before it accepts: retry until lpadmin gets through.
        while True:
            result = self.run(["lpadmin", "-p", QUEUE, "-E", "-v", device_uri], check=False)
            if result.returncode == 0:
                break
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("cupsd did not start: %s%s\n%s"
                                   % (result.stdout, result.stderr, self.log()))
            time.sleep(0.1)

    def run(self, command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError("%s: %s%s" % (" ".join(command), result.stdout, result.stderr))
        return result

    def jobs(self, which):
        """The ids of the queue's jobs, "completed" or "not-completed"."""
        return self.jobs_of(QUEUE, which)

    def jobs_of(self, queue, which):
        """The ids of a queue's jobs: "completed", "not-completed" or "all"."""
        out = self.run(["lpstat", "-W", which, "-o", queue]).stdout
        return [line.split()[0] for line in out.splitlines() if line.strip()]

    def log_lines(self):
        """Every line of the server's error log."""
        with open(os.path.join(self.dir, "log", "error_log")) as f:
            return f.read().splitlines()

    def log(self):
        try:
            with open(os.path.join(self.dir, "log", "error_log")) as f:
                return f.read()[-4000:]
        except FileNotFoundError:
            return "(no error_log)"

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class PrivateCupsTestCase(unittest.TestCase):
    """Tests against a private cupsd, started once for the class. A subclass
    names its file in `suite`, gives `start_cups` (its listeners from
    `listen`, its queues) and may add to `why_skipped`."""

    suite = None
    skip_reason = None

    @classmethod
    def why_skipped(cls):
        return why_cupsd_cannot_run()

    @classmethod
    def start_cups(cls):
        raise NotImplementedError

    @classmethod
    def listen(cls):
        """A new Listener, closed with the server."""
        listener = Listener()
        cls._listeners.append(listener)
        return listener

    @classmethod
    def setUpClass(cls):
        cls.skip_reason = cls.why_skipped()
        if cls.skip_reason:
            print("%s skipped: %s" % (cls.suite, cls.skip_reason))
            return
        cls._listeners = []
        cls.cups = cls.start_cups()
        # The program finds the private server the way every CUPS client does.
        os.environ["CUPS_SERVER"] = cls.cups.socket

    @classmethod
    def tearDownClass(cls):
        if cls.skip_reason:
            return
        os.environ.pop("CUPS_SERVER", None)
        cls.cups.stop()
        for listener in cls._listeners:
            listener.close()

    def setUp(self):
        if self.skip_reason:
            self.skipTest(self.skip_reason)


class PrintThroughCups(PrivateCupsTestCase):
    suite = "print_cups_e2e"

    @classmethod
    def start_cups(cls):
        cls.listener = cls.listen()
        return PrivateCups("socket://127.0.0.1:%d" % cls.listener.port)

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="km3712-print-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.list_file = write_list_file(self.dir)

    def session(self, args):
        s = Session(args=args, files=[self.list_file], default_printer=not args)
        s.start()
        self.addCleanup(s.close)
        s.wait_for("Maak keuze uit")
        return s

    def wait_for_job(self, already):
        """The bytes of the next printout the listener receives, once CUPS
        reports its job completed."""
        deadline = time.monotonic() + JOB_TIMEOUT
        while len(self.listener.received()) <= already or self.cups.jobs("not-completed"):
            if time.monotonic() > deadline:
                self.fail("no completed job; jobs %r, cupsd log:\n%s"
                          % (self.cups.run(["lpstat", "-W", "all", "-l", "-o"]).stdout,
                             self.cups.log()))
            time.sleep(0.1)
        return self.listener.received()[already]

    def print_and_compare(self, args):
        s = self.session(args)
        load_list(s)
        already = len(self.listener.received())
        date_text = print_list(s)
        s.wait_for("Maak keuze uit")
        received = self.wait_for_job(already)
        self.assertTrue(received == expected_printout(date_text),
                        "the printer received:\n%r" % received)
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

    def test_named_queue(self):
        self.print_and_compare(["--printer=" + QUEUE])

    def test_default_destination(self):
        self.cups.run(["lpadmin", "-d", QUEUE])
        self.print_and_compare([])

    def tool(self, *args):
        return subprocess.run([tool_path(), "print", self.list_file, *args], capture_output=True,
                              timeout=60)

    def test_a_printer_that_is_not_ready_says_why(self):
        # Each way a queue cannot take the job, with its own reason, on F6's
        # screen under the message and in the tool's; nothing is printed.
        unreachable = os.path.join(self.dir, "geen-server.sock")
        quoted = "'%s'" % QUEUE
        cases = (("unknown queue", "geen-printer", None, None, None,
                  "de printer 'geen-printer' bestaat niet"),
                 # As lp takes it, an instance lpoptions lacks is the queue.
                 ("unknown queue with an instance", "andere/dubbel", None, None, None,
                  "de printer 'andere' bestaat niet"),
                 # Only the administrator's own words are added, not the
                 # server's English for the state.
                 ("disabled", QUEUE, ["cupsdisable", QUEUE], ["cupsenable", QUEUE], None,
                  "de printer %s is uitgeschakeld" % quoted),
                 ("disabled with a reason", QUEUE, ["cupsdisable", "-r", "papier op", QUEUE],
                  ["cupsenable", QUEUE], None, "de printer %s is uitgeschakeld (papier op)" % quoted),
                 ("refusing", QUEUE, ["cupsreject", QUEUE], ["cupsaccept", QUEUE], None,
                  "de printer %s weigert opdrachten" % quoted),
                 ("unreachable server", QUEUE, None, None, unreachable,
                  "de printserver is niet bereikbaar (%s)" % unreachable),
                 ("unreachable server and port", QUEUE, None, None, "127.0.0.1:1",
                  "de printserver is niet bereikbaar (127.0.0.1:1)"))
        reasons = set()
        for name, queue, stop, restart, env, reason in cases:
            with self.subTest(name):
                if stop:
                    self.cups.run(stop)
                if env:
                    os.environ["CUPS_SERVER"] = env
                try:
                    already = len(self.listener.received())
                    s = Session(args=["--printer=" + queue], files=[self.list_file])
                    s.start()
                    self.addCleanup(s.close)
                    s.wait_for("Maak keuze uit")
                    load_list(s)
                    print_list(s)
                    lines = s.wait_for(NOT_READY)
                    self.assertEqual(lines[12][8:48], NOT_READY)
                    self.assertEqual(shown_reason(lines), reason)
                    s.send("x")
                    s.wait_for("Maak keuze uit")
                    done = self.tool("--printer=" + queue)
                    self.assertEqual(done.returncode, 2)
                    message = done.stderr.decode()
                    self.assertEqual(message, "%s: printer is niet gereed: %s\n" % (queue, reason))
                    reasons.add(message.split("gereed: ", 1)[1])
                    self.assertEqual(self.cups.jobs("not-completed"), [])
                    time.sleep(0.5)
                    self.assertEqual(len(self.listener.received()), already)
                    s.send("F7")
                    self.assertEqual(s.wait_exit(), 0)
                finally:
                    if stop:
                        self.cups.run(restart)
                    os.environ["CUPS_SERVER"] = self.cups.socket
        self.assertEqual(len(reasons), len(cases), reasons)

    def stop_server(self):
        """cupsd stopped: its socket still takes connections, but nothing
        answers on them."""
        os.kill(self.cups.process.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, self.cups.process.pid, signal.SIGCONT)

    def test_a_server_that_does_not_answer_is_a_printer_not_ready(self):
        self.stop_server()
        s = self.session(["--printer=" + QUEUE])
        print_list(s)
        lines = s.wait_for(NOT_READY, timeout=CUPS_BOUND + 5)
        self.assertEqual(lines[12][8:48], NOT_READY)
        s.send("x")
        s.wait_for("Maak keuze uit")
        s.send("F7")
        self.assertEqual(s.wait_exit(), 0)

    def test_the_program_ends_at_once_while_the_server_does_not_answer(self):
        # Early, late and well into the readiness check's wait: F6 and the
        # tool end within STOP_BOUND, Ctrl+C as the signals.
        self.stop_server()
        ends = [(name, end, code, 1) for name, end, code in ENDS[1:]]
        ends += [(ENDS[0][0], ENDS[0][1], ENDS[0][2], delay) for delay in (0.3, 1, 4)]
        for name, end, code, delay in ends:
            with self.subTest(way="F6", end=name, delay=delay):
                s = self.session(["--printer=" + QUEUE])
                pid = s.program_pid()
                print_list(s)
                time.sleep(delay)
                end(s)
                self.assertLess(gone_after(pid), STOP_BOUND, s.dump())
                self.assertEqual(s.wait_exit(), code)
        for delay in (0.3, 1, 4):
            with self.subTest(way="tool", delay=delay):
                tool = subprocess.Popen([tool_path(), "print", self.list_file, "--printer=" + QUEUE],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                time.sleep(delay)
                tool.send_signal(signal.SIGINT)
                started = time.monotonic()
                tool.communicate(timeout=END_BOUND)
                self.assertLess(time.monotonic() - started, STOP_BOUND)
                self.assertEqual(tool.returncode, -signal.SIGINT)


def shown_reason(lines):
    """The reason under F6's message, its rows joined."""
    rows = (line[8:78].strip() for line in lines[13:22])
    return " ".join(row for row in rows if row)


def gone_after(pid, timeout=END_BOUND):
    """Seconds until the process has ended (a zombie counts as ended)."""
    started = time.monotonic()
    while time.monotonic() - started < timeout:
        try:
            with open("/proc/%d/stat" % pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    break
        except FileNotFoundError:
            break
        time.sleep(0.005)
    return time.monotonic() - started

if __name__ == "__main__":
    run_tests("print_cups_e2e")
