"""Drives the real program on a private X server with real input events.

Everything started here is a child process recorded in a Session; the session
stops each one by its process id when the test ends, passes or fails, and also
when the test runner sends SIGTERM or SIGINT.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024

# The designed place of the main window's client area on the screen and its
# size; without a window manager the window has no frame and sits there.
MAIN_WINDOW_ORIGIN = (90, 82)
MAIN_WINDOW_SIZE = (737, 494)
DESIGNED_CAPTION = "Kestle B & V Tool  for Tarnwick Version 1.8.1"

# Control places in the main window's client area: (left, top, width, height).
INFO_BOX = (121, 21)
CONTROLS = {
    "SaveResults": (16, 8, 23, 22),
    "PrintResults": (48, 8, 23, 22),
    "About": (80, 8, 23, 22),
    "Insight": (112, 8, 23, 22),
    "ValidEdit": (16, 104) + INFO_BOX,
    "Validate": (40, 136, 75, 25),
    "Benchmark": (40, 216, 75, 25),
    "AlignCheckEdit": (16, 280) + INFO_BOX,
    "AlignCheck": (40, 312, 75, 25),
    "FunctionSelection": (160, 56, 161, 361),
    "Report": (328, 56, 273, 361),
    "Clear": (328, 424, 89, 41),
    "ValidateAll": (424, 424, 81, 41),
    "BenchmarkAll": (512, 423, 89, 42),
    "MaxSpreadEdit": (608, 112) + INFO_BOX,
    "SpreadTest": (632, 360, 75, 25),
    "BenchTest": (632, 392, 75, 25),
    "Close": (648, 440, 75, 25),
}

CANDIDATES = [
    f"Max_{impl}_{copy}"
    for impl in ("RTL_IA32_1", "TQW_IA32_1", "ZRN_IA32_1", "TQW_Pas_1", "Ulk_IA32_1", "Ulk_Pas_1")
    for copy in "abcd"
]
# Residue of each candidate's address modulo 16, as the report's digit.
CANDIDATE_DIGITS = "04C84C8080C4084C8C04C048"

GREEN, YELLOW, RED, BLUE = (0, 128, 0), (255, 255, 0), (255, 0, 0), (0, 0, 255)


def radio_item_center(index):
    """Centre of the label of candidate `index` in the one-column radio group.

    The items share the inside of the group's frame evenly: 339 px (below
    the caption and the frame's top line, above its bottom line) over 24
    items gives 14 px per item, the first one 20 px below the group's top edge.
    """
    left, top, _, _ = CONTROLS["FunctionSelection"]
    item_height, first_item_top = 14, 20
    return left + 24, top + first_item_top + item_height * index + item_height // 2


def center(control):
    left, top, width, height = CONTROLS[control]
    return left + width // 2, top + height // 2


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_for(predicate, timeout, what, interval=0.1):
    """Polls until predicate() returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TestFailure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Image:
    """A screenshot as raw RGB rows, read from ImageMagick's PPM output."""

    def __init__(self, data):
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not match:
            raise TestFailure("screenshot is not a PPM image")
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.pixels = data[match.end():]

    def pixel(self, x, y):
        offset = 3 * (y * self.width + x)
        return tuple(self.pixels[offset:offset + 3])

    def region(self, left, top, width, height):
        rows = []
        for y in range(top, top + height):
            start = 3 * (y * self.width + left)
            rows.append(self.pixels[start:start + 3 * width])
        return b"".join(rows)

    def colours(self, left, top, width, height):
        data = self.region(left, top, width, height)
        return {tuple(data[i:i + 3]) for i in range(0, len(data), 3)}


class Session:
    """A temporary folder and the child processes of one test."""

    def __init__(self, name):
        self.root = tempfile.mkdtemp(prefix=f"kestle-{name}-")
        os.chmod(self.root, 0o755)
        self.children = []
        self.display = None
        self._previous_handlers = {}

    def __enter__(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            self._previous_handlers[number] = signal.signal(number, self._interrupted)
        return self

    def __exit__(self, *exc):
        self.stop_all()
        for number, handler in self._previous_handlers.items():
            signal.signal(number, handler)
        if exc[0] is None or os.environ.get("KESTLE_E2E_KEEP") is None:
            shutil.rmtree(self.root, ignore_errors=True)
        else:
            print(f"kept {self.root}", file=sys.stderr)
        return False

    @staticmethod
    def _interrupted(number, _frame):
        raise SystemExit(128 + number)

    def folder(self, *parts, mode=0o755):
        path = os.path.join(self.root, *parts)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, mode)
        return path

    def spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, **kwargs)
        self.children.append(process)
        return process

    def stop(self, process, timeout=10):
        """Ends one child by its process id and waits for it; returns its code."""
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if process in self.children:
            self.children.remove(process)
        return process.returncode

    def stop_all(self):
        for process in reversed(list(self.children)):
            self.stop(process)

    def unprivileged(self, *own_folders):
        """How to start a program as a user without special rights, for whom
        folder permissions count (they do not for root): the command prefix
        and the environment, with a home and runtime folder of that user's.
        The given folders become that user's too."""
        if os.geteuid() != 0:
            return [], self.x_env()
        nobody = 65534
        home, runtime = self.folder("home-nobody"), self.folder("runtime-nobody", mode=0o700)
        for folder in (home, runtime) + tuple(self.folder(name) for name in own_folders):
            os.chown(folder, nobody, nobody)
        launcher = ["setpriv", f"--reuid={nobody}", f"--regid={nobody}", "--clear-groups"]
        return launcher, self.x_env(HOME=home, XDG_RUNTIME_DIR=runtime)

    # The X server.

    def start_x_server(self):
        """Starts Xvfb on a display number it picks itself as free."""
        read_end, write_end = os.pipe()
        self.spawn(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        check(number.isdigit(), "Xvfb did not report a display number")
        self.display = f":{number}"
        return self.display

    def x_env(self, **extra):
        env = {key: value for key, value in os.environ.items()
               if key not in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME",
                              "WAYLAND_DISPLAY", "LC_ALL", "LANGUAGE")}
        runtime = self.folder("runtime", mode=0o700)
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime,
                   HOME=self.folder("home"), LANG="C.UTF-8")
        env.update(extra)
        return env

    def xdotool(self, *args, timeout=30):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.x_env(),
                                capture_output=True, text=True, timeout=timeout)
        return result.stdout.strip()

    def screenshot(self, window="root"):
        result = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"],
                                env=self.x_env(), capture_output=True, timeout=30)
        check(result.returncode == 0, f"screenshot failed: {result.stderr.decode()}")
        return Image(result.stdout)

    def save_screenshot(self, window, path):
        subprocess.run(["import", "-window", str(window), path], env=self.x_env(),
                       check=True, timeout=30)

    def visible_windows(self, name_pattern=".*", pid=None):
        args = ["search", "--onlyvisible"]
        if pid is not None:
            # Conditions are alternatives unless --all makes them all apply.
            args += ["--all", "--pid", pid]
        found = self.xdotool(*args, "--name", name_pattern)
        return [int(line) for line in found.split()]

    def window_name(self, window):
        return self.xdotool("getwindowname", window)

    def window_geometry(self, window):
        """(left, top, width, height) of a window on the screen."""
        text = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def key(self, *keys):
        self.xdotool("key", "--delay", 40, *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", 20, text)


class Program:
    """The program running on the session's display, seen through its main window."""

    def __init__(self, session, executable, args=(), cwd=None, env=None, launcher=()):
        self.session = session
        # A file, not a pipe: a pipe that nobody reads would stall a talkative program.
        self.output_file = os.path.join(session.root, f"program-{len(session.children)}.out")
        with open(self.output_file, "wb") as output:
            self.process = session.spawn([*launcher, executable, *args], cwd=cwd or session.root,
                                         env=env or session.x_env(),
                                         stdout=output, stderr=subprocess.STDOUT)
        self.window = None

    def wait_for_main_window(self, timeout=30):
        def found():
            check(self.process.poll() is None,
                  f"the program ended early with code {self.process.returncode}: {self.output()}")
            windows = self.session.visible_windows("^" + re.escape(DESIGNED_CAPTION),
                                                   self.process.pid)
            return windows[0] if windows else None
        self.window = wait_for(found, timeout, "the main window")
        # The first paint follows the map; wait until two shots agree.
        self.stable_screenshot()
        return self.window

    def output(self):
        with open(self.output_file, "rb") as output:
            return output.read().decode(errors="replace")

    def origin(self):
        left, top, _, _ = self.session.window_geometry(self.window)
        return left, top

    def screen_point(self, x, y):
        left, top = self.origin()
        return left + x, top + y

    def click_at(self, x, y):
        sx, sy = self.screen_point(x, y)
        # A synchronous move waits for motion, so start one pixel off.
        self.session.xdotool("mousemove", sx + 1, sy + 1, "mousemove", "--sync", sx, sy, "click", 1)

    def click(self, control):
        self.click_at(*center(control))

    def select_candidate(self, index):
        self.click_at(*radio_item_center(index))

    def benchmark(self, index):
        """Selects candidate `index`, runs Benchmark and returns the settled window."""
        self.select_candidate(index)
        before = self.screenshot()
        self.click("Benchmark")
        self.wait_for_region_change("Report", before, timeout=120)
        self.park_mouse()
        return self.stable_screenshot()

    def park_mouse(self):
        """Moves the pointer off every control, so no hover look changes a shot."""
        x, y = SCREEN_WIDTH - 5, SCREEN_HEIGHT - 5
        self.session.xdotool("mousemove", x - 1, y - 1, "mousemove", "--sync", x, y)

    def screenshot(self):
        return self.session.screenshot(self.window)

    def stable_screenshot(self, timeout=20):
        last = [None]

        def settled():
            shot = self.screenshot()
            same = last[0] is not None and shot.pixels == last[0].pixels
            last[0] = shot
            return shot if same else None
        return wait_for(settled, timeout, "the window to stop changing", interval=0.2)

    def box_colour(self, control, shot=None, near_left=False):
        """The background colour of an info box, read right of any text, or
        near its left edge for a box that never holds text (a dialog centred
        on the window covers its right part)."""
        left, top, width, height = CONTROLS[control]
        x = left + 6 if near_left else left + width - 8
        return (shot or self.screenshot()).pixel(x, top + height // 2)

    def wait_for_box_colour(self, control, colour, timeout):
        return wait_for(lambda: self.box_colour(control) == colour, timeout,
                        f"{control} to turn {colour}", interval=0.25)

    def wait_for_region_change(self, control, before, timeout):
        region = CONTROLS[control]
        return wait_for(lambda: self.screenshot().region(*region) != before.region(*region),
                        timeout, f"{control} to change", interval=0.25)

    def new_window(self, known=(), timeout=60):
        """Waits for a visible window of the program that is not the main one."""
        def found():
            check(self.process.poll() is None, "the program ended while a window was awaited")
            # A tooltip is a window too, but one without a name.
            windows = [w for w in self.session.visible_windows(".*", self.process.pid)
                       if w != self.window and w not in known and self.session.window_name(w)]
            return windows[0] if windows else None
        return wait_for(found, timeout, "a new window of the program", interval=0.2)

    def wait_window_gone(self, window, timeout=20):
        wait_for(lambda: window not in self.session.visible_windows(".*", self.process.pid),
                 timeout, f"window {window} to close")

    def save_report(self, path=None, timeout=60, replace=None, known=()):
        """Saves the report through the save dialog; without a path takes the
        proposed name with Enter. `replace` answers the question that comes
        when the file exists: True replaces it, False declines and cancels.
        `known`: other windows of the program that are open meanwhile."""
        self.click("SaveResults")
        dialog = self.new_window(known=known, timeout=timeout)
        self.session.xdotool("windowfocus", "--sync", dialog)
        time.sleep(0.3)
        if path is not None:
            self.session.key("ctrl+a")
            self.session.type_text(path)
        self.session.key("Return")
        if replace is not None:
            question = self.new_window(known=[dialog])
            self.session.xdotool("windowfocus", "--sync", question)
            self.session.key("y" if replace else "Escape")
            self.wait_window_gone(question)
            if not replace:
                self.session.xdotool("windowfocus", "--sync", dialog)
                self.session.key("Escape")
        self.wait_window_gone(dialog)

    def close(self, timeout=20):
        """Ends the program through its Close button; returns its exit code."""
        self.click("Close")
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("the program did not end after Close")


def read_lines(path):
    """The lines of a text file written by the program, checked for CR LF ends."""
    with open(path, "rb") as stream:
        data = stream.read()
    if not data:
        return []
    check(data.endswith(b"\r\n"), f"{path} does not end with CR LF")
    lines = data[:-2].split(b"\r\n")
    check(all(b"\r" not in line and b"\n" not in line for line in lines),
          f"{path} has a line end other than CR LF")
    return [line.decode("latin-1") for line in lines]


def wait_for_file(path, timeout=20):
    wait_for(lambda: os.path.exists(path), timeout, f"{path} to be written")
    return path


def select_cases(cases, target="program", options=()):
    """Reads a test script's command line: the program (or build folder), the
    given options and the names of the cases to run, all of them when none is
    named. Returns the parsed arguments and the cases."""
    parser = argparse.ArgumentParser()
    parser.add_argument(target)
    for option in options:
        parser.add_argument(option)
    parser.add_argument("cases", nargs="*")
    arguments = parser.parse_intermixed_args()
    if target == "program":
        arguments.program = os.path.abspath(arguments.program)
    if arguments.cases:
        cases = [case for case in cases if case.__name__ in arguments.cases]
    return arguments, cases


def run_cases(cases):
    """Runs test functions in order, each with its own session; prints a summary."""
    failed = 0
    for case in cases:
        start = time.monotonic()
        try:
            case()
            print(f"PASS {case.__name__} ({time.monotonic() - start:.1f} s)", flush=True)
        except TestFailure as error:
            failed += 1
            print(f"FAIL {case.__name__}: {error}", flush=True)
        except Exception:
            failed += 1
            print(f"FAIL {case.__name__}:", flush=True)
            traceback.print_exc(file=sys.stdout)
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


CUPS_PDF_PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
JOB_STATE_COMPLETED = "completed"

GET_JOBS_REQUEST = """{
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs all
  ATTR keyword requested-attributes job-id,job-name,job-state,job-originating-user-name
  STATUS successful-ok
}
"""


class PrintServer:
    """A print server of the session's own: cupsd in the foreground with its
    configuration, spool and socket in the session folder, so neither the
    machine's print set-up nor a parallel test sees its queues."""

    def __init__(self, session):
        # The administrator's tools live in sbin, which not every PATH holds.
        self.tools = {}
        for tool in ("cupsd", "lpadmin", "ipptool"):
            self.tools[tool] = shutil.which(tool) or shutil.which(tool, path="/usr/sbin:/sbin")
            check(self.tools[tool], f"{tool} is missing: run scripts/setup.sh --test")
        check(os.path.exists(CUPS_PDF_PPD),
              "the PDF printer driver is missing: run scripts/setup.sh --test")
        self.session = session
        base = session.folder("cups")
        self.config = session.folder("cups", "etc")
        self.spool = session.folder("cups", "spool", mode=0o710)
        session.folder("cups", "etc", "ppd")
        session.folder("cups", "spool", "tmp", mode=0o1770)
        for name in ("cache", "state", "log"):
            session.folder("cups", name)
        self.socket = os.path.join(base, "cups.sock")
        with open(os.path.join(self.config, "cups-files.conf"), "w") as conf:
            conf.write(f"ServerRoot {self.config}\nRequestRoot {self.spool}\n"
                       f"TempDir {self.spool}/tmp\nCacheDir {base}/cache\nStateDir {base}/state\n"
                       f"ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSystemGroup root\n"
                       f"AccessLog {base}/log/access_log\nErrorLog {base}/log/error_log\n"
                       f"PageLog {base}/log/page_log\nPrintcap {base}/printcap\n")
        with open(os.path.join(self.config, "cupsd.conf"), "w") as conf:
            # Job names stay visible to any client, so the check can read them.
            conf.write(f"Listen {self.socket}\nLogLevel info\nBrowsing No\n"
                       "PreserveJobFiles Yes\nPreserveJobHistory Yes\nDefaultAuthType None\n"
                       "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                       "<Policy default>\nJobPrivateAccess all\nJobPrivateValues none\n"
                       "<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n")
        self.process = None

    def env(self):
        return {"CUPS_SERVER": self.socket}

    def start(self):
        self.process = self.session.spawn(
            [self.tools["cupsd"], "-f", "-c", os.path.join(self.config, "cupsd.conf"),
             "-s", os.path.join(self.config, "cups-files.conf")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(self.socket), 10, "cupsd to listen")

    def stop(self):
        """Ends cupsd by its process id and waits for it to exit."""
        code = self.session.stop(self.process, timeout=15)
        self.process = None
        return code

    def run_client(self, tool, *args):
        env = dict(os.environ, **self.env())
        return subprocess.run([self.tools[tool], *args], env=env, capture_output=True, text=True,
                              timeout=60, check=True)

    def add_default_pdf_queue(self, name="PDF"):
        self.run_client("lpadmin", "-p", name, "-v", "cups-pdf:/", "-P", CUPS_PDF_PPD, "-E")
        self.run_client("lpadmin", "-d", name)
        self.queue = name

    def jobs(self):
        """The queue's jobs as dictionaries of their attributes."""
        request = os.path.join(self.session.root, "get-jobs.test")
        with open(request, "w") as stream:
            stream.write(GET_JOBS_REQUEST)
        socket_host = self.socket.replace("/", "%2F")
        result = self.run_client("ipptool", "-t", "-v",
                                 f"ipp://{socket_host}/printers/{self.queue}", request)
        jobs, current = [], None
        for line in result.stdout.splitlines():
            match = re.match(r"\s*([\w-]+) \(([\w-]+)\) = (.*)$", line)
            if not match:
                continue
            key, value = match.group(1), match.group(3)
            if key == "job-id":
                current = {}
                jobs.append(current)
            if current is not None:
                current[key] = value
        return jobs

    def job_name(self, job_id):
        """The job's name, read from its control file in the spool: cupsd
        keeps it from clients that are not the job's owner, and ipptool does
        not authenticate."""
        control_file = os.path.join(self.spool, f"c{int(job_id):05d}")
        wait_for(lambda: os.path.exists(control_file), 20, "the job's control file")
        with open(control_file, "rb") as stream:
            attributes = ipp_attributes(stream.read())
        return attributes.get("job-name", b"").decode()

    def document(self, job_id):
        return os.path.join(self.spool, f"d{int(job_id):05d}-001")


def ipp_attributes(message):
    """The first value of every attribute of an IPP message, by name."""
    IPP_HEADER_SIZE, END_OF_ATTRIBUTES, FIRST_VALUE_TAG = 8, 0x03, 0x10
    attributes, position = {}, IPP_HEADER_SIZE
    while position < len(message):
        tag = message[position]
        position += 1
        if tag == END_OF_ATTRIBUTES:
            break
        if tag < FIRST_VALUE_TAG:
            continue
        name_length = int.from_bytes(message[position:position + 2], "big")
        name = message[position + 2:position + 2 + name_length].decode()
        position += 2 + name_length
        value_length = int.from_bytes(message[position:position + 2], "big")
        value = message[position + 2:position + 2 + value_length]
        position += 2 + value_length
        if name:
            attributes.setdefault(name, value)
    return attributes
