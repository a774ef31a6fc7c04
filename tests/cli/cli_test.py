#!/usr/bin/env python3
"""Runs the built program from the command line, headless, in a fresh folder,
and checks the logs it leaves. Usage: cli_test.py PROGRAM CASE"""
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PROGRAM = Path(sys.argv[1]).resolve()
CASE = sys.argv[2]

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from harness import CANDIDATE_DIGITS, CANDIDATES as NAMES, Program, Session  # noqa: E402

# The candidate list with each copy's residue digit.
CANDIDATES = list(zip(NAMES, CANDIDATE_DIGITS))
HEADER1 = re.compile(
    r'^\[\S.* \S.*\] Running "kestle-bv" (benchmark|validation) version \d+\.\d+\.\d+ '
    r'with compiler settings: "R[-+] Q[-+] O[-+]"\.$')
HEADER2 = re.compile(r'^OS: ".+"\. CPU :".+ / .+"\.$')


# Qt's runtime folder for every run of a case, and the home folder of the
# runs; removed with the case.
RUNTIME_FOLDER = None
HOME_FOLDER = None


def environment(platform=None):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    # A batch run must choose the offscreen platform by itself.
    env.pop("QT_QPA_PLATFORM", None)
    if platform:
        env["QT_QPA_PLATFORM"] = platform
    env["XDG_RUNTIME_DIR"] = RUNTIME_FOLDER
    env["HOME"] = HOME_FOLDER
    env.pop("XDG_CONFIG_HOME", None)
    return env


def run(folder, *arguments, timeout=900, platform=None, display=None):
    env = environment(platform)
    if display:
        env["DISPLAY"] = display
    result = subprocess.run([str(PROGRAM), *arguments], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    return result.returncode, result.stderr.decode(errors="replace")


def start(folder, *arguments, platform=None, stderr=subprocess.DEVNULL):
    return subprocess.Popen([str(PROGRAM), *arguments], cwd=folder, env=environment(platform),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)


def cpu_ticks(process):
    fields = Path(f"/proc/{process.pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wait_until_idle(process, timeout=60):
    """Waits until the program has stopped using the processor, its window
    waiting for input; False when it ended or never settled."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline and process.poll() is None:
        try:
            ticks = cpu_ticks(process)
        except (FileNotFoundError, ProcessLookupError):
            return False
        if ticks == last:
            return process.poll() is None
        last = ticks
        time.sleep(0.25)
    return False


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def logs(folder, kind):
    return sorted(Path(folder).glob(f"Kestle_*_{kind}_*.txt"))


def read_blocks(path):
    return read_blocks_from(path.read_bytes())


def read_blocks_from(data):
    assert data.endswith(b"\r\n"), "the last line ends with CR LF"
    lines = data.split(b"\r\n")[:-1]
    assert all(b"\r" not in l and b"\n" not in l for l in lines), "every line ends with CR LF"
    text = [l.decode("latin-1") for l in lines]
    blocks, current = [], []
    for line in text:
        if line == "":
            blocks.append(current)
            current = []
        else:
            current.append(line)
    assert current == [], "the file ends with a block's empty line"
    return blocks


def check_header(block, kind):
    assert HEADER1.match(block[0]) and kind in block[0], block[0]
    assert HEADER2.match(block[1]), block[1]


def check_benchmark_block(block, runs):
    check_header(block, "benchmark")
    lines = [l.split("\t") for l in block[2:]]
    assert len(lines) == 24 * runs, len(lines)
    times = [int(fields[2]) for fields in lines]
    assert times == sorted(times), "sorted by time"
    assert sorted(f[0] for f in lines) == sorted(NAMES * runs)
    digits = dict(CANDIDATES)
    assert all(f[1] == digits[f[0]] for f in lines), "residue digits"


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def case_benchmark_twice_then_clear(folder):
    code, errors = run(folder, "/c", "/b")
    expect(code == 0, f"/c /b exit {code}: {errors}")
    expect(errors.count("/24]") == 24, "one progress line per candidate")
    [log] = logs(folder, "Benchmark")
    expect(logs(folder, "Validation") == [], "no validation log")
    [block] = read_blocks(log)
    check_benchmark_block(block, 1)

    # A new program starts with an empty report: the second block holds its own
    # 24 lines, the log 48 in all, the first block untouched.
    first_bytes = log.read_bytes()
    code, errors = run(folder, "-B")
    expect(code == 0, f"-B exit {code}: {errors}")
    expect(log.read_bytes().startswith(first_bytes), "the first block is kept as it was")
    first, second = read_blocks(log)
    check_benchmark_block(first, 1)
    check_benchmark_block(second, 1)
    expect(list(Path(HOME_FOLDER).iterdir()) == [], "a batch wrote settings")

    # /C deletes this version's and target's two logs only; with a window the
    # program stays open.
    validation = Path(str(log).replace("_Benchmark_", "_Validation_"))
    validation.write_bytes(b"old\r\n")
    others = [Path(folder, "Kestle_0.9.9" + log.name[len("Kestle_1.8.1"):]),
              Path(folder, log.name.replace("_Benchmark_", "_Results_")),
              Path(folder, log.name.replace(".txt", "_copy.txt"))]
    for other in others:
        other.write_bytes(b"keep\r\n")
    with Session("cli-window") as session:
        session.start_x_server()
        program = Program(session, str(PROGRAM), ["/C"], cwd=folder)
        program.wait_for_main_window()
        expect(not log.exists() and not validation.exists(), "/C deleted both logs")
        expect(program.process.poll() is None, "/C alone leaves the program open")
    expect(all(o.read_bytes() == b"keep\r\n" for o in others), "other files kept")

    # Where no window can be seen /C deletes them all the same, then says that
    # there is nothing to run.
    for platform, said in ((None, "No display to show the window on"),
                           ("offscreen", "The platform offscreen shows no window")):
        for path in (log, validation):
            path.write_bytes(b"old\r\n")
        code, errors = run(folder, "/C", timeout=60, platform=platform)
        expect(code == 2, f"/C on {platform}: exit {code}: {errors}")
        expect(said in errors and "Use -B or -V" in errors, errors)
        expect(not log.exists() and not validation.exists(), f"/C on {platform} deleted both logs")
        expect(all(o.read_bytes() == b"keep\r\n" for o in others), "other files kept")


def case_validate(folder):
    Path(folder, "Kestle_sentinel.txt").write_bytes(b"x\r\n")
    code, errors = run(folder, "-V")
    expect(code == 0, f"-V exit {code}: {errors}")
    expect(logs(folder, "Benchmark") == [], "no benchmark log")
    [log] = logs(folder, "Validation")
    [block] = read_blocks(log)
    check_header(block, "validation")
    expect(block[2:] == [f"{name}\tPassed" for name in NAMES], block[2:])


def case_benchmark_before_validate(folder):
    code, errors = run(folder, "/B", "/V")
    expect(code == 0, f"/B /V exit {code}: {errors}")
    expect(len(logs(folder, "Benchmark")) == 1, "benchmark log")
    expect(logs(folder, "Validation") == [], "the validation never ran")


def case_no_switch(folder):
    # Where nobody sees the window a start with nothing to run ends at once,
    # and says why, instead of waiting unseen.
    for platform in ("offscreen", "minimal"):
        for arguments in ([], ["/X"], ["/Bx"], ["results.txt"], ["--B"]):
            code, errors = run(folder, *arguments, platform=platform, timeout=60)
            expect(code == 2, f"{arguments} on {platform}: exit {code}: {errors}")
            expect(f"The platform {platform} shows no window, and there is nothing to run "
                   "without one. Use -B or -V" in errors, errors)
            expect(list(Path(folder).iterdir()) == [], f"{arguments}: nothing written")
    code, errors = run(folder, "--B", platform="offscreen", timeout=60)
    expect(errors.startswith('kestle-bv: the unknown option "--B" is ignored; the switch is '
                             'written -B or /B.\n'), errors)

    # With a window they are ignored, and the program stays open.
    with Session("cli-window") as session:
        session.start_x_server()
        for arguments in (["/X"], ["--B"]):
            program = Program(session, str(PROGRAM), arguments, cwd=folder)
            program.wait_for_main_window()
            expect(program.close() == 0, f"{arguments}: closed")
    expect(list(Path(folder).iterdir()) == [], "nothing written")

    # An X server's platform asked for without a server: the program's own
    # message, not the toolkit's abort.
    for arguments, platform, display in ((["/B"], "xcb", None), (["-platform", "xcb"], None, ":59999"),
                                         ([], "xcb", ":59999")):
        code, errors = run(folder, *arguments, platform=platform, display=display, timeout=60)
        expect(code == 1, f"{arguments} {platform} {display}: exit {code}: {errors}")
        expect('No display to show the window on' in errors and
               'the platform "xcb" was asked for' in errors, errors)
    expect(list(Path(folder).iterdir()) == [], "nothing written")

    # Under ulimit -v the toolkit could not start its threads and waited for
    # ever (or crashed): said at once, before anything runs.
    def limit_address_space():
        resource.setrlimit(resource.RLIMIT_AS, (100000 * 1024, resource.RLIM_INFINITY))
    for arguments in (["-B"], ["/C"]):
        result = subprocess.run([str(PROGRAM), *arguments], cwd=folder, env=environment(),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                                preexec_fn=limit_address_space)
        errors = result.stderr.decode(errors="replace")
        expect(result.returncode == 1, f"{arguments} under ulimit -v: exit {result.returncode}: "
                                       f"{errors}")
        expect(re.match(r"kestle-bv: Not enough memory to start: the address space is limited to "
                        r"97 MiB \(ulimit -v\)", errors), errors)
    expect(list(Path(folder).iterdir()) == [], "nothing written")


def case_bad_line_offset(folder):
    # A value that is no offset of the block in a line runs nothing.
    for value in (["--line-offset=8"], ["--line-offset=64"], ["--line-offset=-16"],
                  ["--line-offset=abc"], ["--line-offset="], ["--line-offset"],
                  ["--line-offset=32x"], ["--line-offset= 32"], ["--line-offset=0x10"],
                  ["--line-offset=16", "--line-offset=32"]):
        code, errors = run(folder, *value, "/C", "/B", timeout=60)
        expect(code == 2, f"{value}: exit {code}: {errors}")
        expect("--line-offset" in errors and "0, 16, 32 or 48" in errors, f"{value}: {errors}")
        expect(list(Path(folder).iterdir()) == [], f"{value}: nothing written")


def case_benchmark_at_line_offset(folder):
    # The block at 32: its own log, with the copies' residues as ever; /C there
    # leaves the logs of the block as linked alone.
    code, errors = run(folder, "/B")
    expect(code == 0, f"/B exit {code}: {errors}")
    [linked] = logs(folder, "Benchmark")
    linked_bytes = linked.read_bytes()
    code, errors = run(folder, "--line-offset=8", "/C", timeout=60)
    expect(code == 2 and linked.exists(), f"a bad value deletes nothing: exit {code}: {errors}")
    code, errors = run(folder, "--line-offset=32", "/C", "/B")
    expect(code == 0, f"--line-offset=32 /C /B exit {code}: {errors}")
    placed = Path(folder, linked.name.replace(".txt", "_L32.txt"))
    expect(sorted(logs(folder, "Benchmark")) == sorted([linked, placed]), logs(folder, "Benchmark"))
    expect(linked.read_bytes() == linked_bytes, "the log as linked is untouched")
    [block] = read_blocks(placed)
    check_benchmark_block(block, 1)


def case_no_display(folder):
    # Without a screen an interactive start has nothing to show: a clear message, no crash.
    code, errors = run(folder, timeout=60)
    expect(code == 1, f"exit {code}: {errors}")
    expect("display" in errors.lower(), errors)


def run_limited(folder, *arguments, file_size=None, timeout=900):
    """Runs the program as run() does, under a file-size limit of its own
    (ulimit -f) when one is given."""
    def limit():
        if file_size is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, resource.RLIM_INFINITY))
    result = subprocess.run([str(PROGRAM), *arguments], cwd=folder, env=environment(),
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                            preexec_fn=limit)
    return result.returncode, result.stdout, result.stderr.decode(errors="replace")


def log_name_from_refusal(errors):
    found = re.search(r'Cannot write the log file "(Kestle_[^"/]+\.txt)": File too large\.', errors)
    expect(found, f"no refusal naming the log: {errors}")
    return found.group(1)


def case_unusable_log_stops_before_the_batch(folder):
    # Under a file-size limit of nothing no log can grow: refused at once, and
    # the refusal names the log.
    started = time.monotonic()
    code, output, errors = run_limited(folder, "-B", file_size=0, timeout=120)
    expect(code == 1 and "/24]" not in errors, f"-B at a limit of 0 bytes: exit {code}: {errors}")
    expect(list(Path(folder).iterdir()) == [], "nothing written")
    benchmark_log = log_name_from_refusal(errors)

    # A pipe in the place of either log is caught before its batch runs.
    for switch, log_name in (("-B", benchmark_log),
                             ("-V", benchmark_log.replace("_Benchmark_", "_Validation_"))):
        pipe = Path(folder, log_name)
        os.mkfifo(pipe)
        code, output, errors = run_limited(folder, switch, timeout=120)
        expect(code == 1, f"{switch} with a pipe as its log: exit {code}: {errors}")
        expect(f'Cannot read the log file "{log_name}": it is not a regular file.' in errors,
               errors)
        expect("/24]" not in errors, f"{switch}: the batch ran: {errors}")
        expect(pipe.is_fifo() and list(Path(folder).iterdir()) == [pipe], "the pipe was kept")
        pipe.unlink()
    expect(time.monotonic() - started < 60, "the refusals took as long as a batch")


def case_benchmark_over_file_size_limit(folder):
    # The block does not fit under the limit, found only as it is written:
    # the program is not killed by the signal of the limit, the old log stays
    # as it was, and the block goes to standard output instead.
    code, output, errors = run_limited(folder, "-B", file_size=0, timeout=120)
    log = Path(folder, log_name_from_refusal(errors))
    old = b"an earlier block\r\n" * 100
    log.write_bytes(old)
    code, output, errors = run_limited(folder, "-B", file_size=len(old) + 100)
    expect(code == 1, f"-B over the limit: exit {code}: {errors}")
    expect(f'Cannot write the log file "{log.name}": File too large.' in errors, errors)
    expect(errors.count("/24]") == 24, "the batch ran to its end")
    expect(log.read_bytes() == old, "the old log changed")
    expect(list(Path(folder).iterdir()) == [log], "nothing else was left")
    lines = output.split(b"\r\n")
    expect(output.endswith(b"\r\n\r\n") and len(lines) == 2 + 24 + 2,
           f"standard output is not the block: {output!r}")
    [block] = read_blocks_from(output)
    check_benchmark_block(block, 1)


def case_qt_option_then_closed_progress_pipe(folder):
    # Qt's -qwindowtitle takes "-B" as its value, yet the switch counts; a
    # reader of the progress lines that goes away after the first, as
    # "kestle-bv -B 2>&1 | head -n 1" does, does not end the batch.
    process = start(folder, "-qwindowtitle", "-B", stderr=subprocess.PIPE)
    first = process.stderr.readline().decode(errors="replace")
    process.stderr.close()
    code = process.wait(timeout=900)
    expect(code == 0, f"exit {code}")
    expect("/24] " in first or "priority" in first, f"first line {first!r}")
    [log] = logs(folder, "Benchmark")
    [block] = read_blocks(log)
    check_benchmark_block(block, 1)


def case_platform_option_without_name(folder):
    # Qt would take the switch for the name of a platform and abort.
    for arguments in (["-platform", "-B"], ["-B", "--platform"]):
        code, errors = run(folder, *arguments, timeout=60)
        expect(code == 1, f"{arguments}: exit {code}: {errors}")
        expect("-platform" in errors and "name of a platform" in errors, errors)
    expect(list(Path(folder).iterdir()) == [], "nothing written")


def main():
    global RUNTIME_FOLDER, HOME_FOLDER
    case = globals()["case_" + CASE]
    with tempfile.TemporaryDirectory(prefix="kestle-xdg-") as runtime, \
            tempfile.TemporaryDirectory(prefix="kestle-home-") as home, \
            tempfile.TemporaryDirectory(prefix="kestle-cli-") as folder:
        os.chmod(runtime, 0o700)
        RUNTIME_FOLDER = runtime
        HOME_FOLDER = home
        case(folder)
    print(f"{CASE}: passed")


if __name__ == "__main__":
    main()

