"""Runs the built program from the command line, headless, in a fresh folder,
and checks the logs it leaves."""

import os
import re
import signal
import subprocess
import time
from pathlib import Path

import pytest

from common import CANDIDATE_DIGITS, CANDIDATES, crlf_lines
from own_routines import BROKEN_COPIES, COPIES, LISTING, REFUSED

HEADER1 = re.compile(
    r'^\[\S.* \S.*\] Running "kestle-bv" (benchmark|validation) version \d+\.\d+\.\d+ '
    r'with compiler settings: "R[-+] Q[-+] O[-+]"\.$')
HEADER2 = re.compile(r'^OS: ".+"\. CPU :".+ / .+"\.$')


def logs(folder, kind):
    return sorted(Path(folder).glob(f"Kestle_*_{kind}_*.txt"))


def read_blocks(path):
    return read_blocks_from(path.read_bytes())


def read_blocks_from(data):
    blocks, current = [], []
    for line in crlf_lines(data, "the log"):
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
    lines = [line.split("\t") for line in block[2:]]
    assert len(lines) == 24 * runs, len(lines)
    times = [int(fields[2]) for fields in lines]
    assert times == sorted(times), "sorted by time"
    assert sorted(f[0] for f in lines) == sorted(CANDIDATES * runs)
    digits = dict(zip(CANDIDATES, CANDIDATE_DIGITS))
    assert all(f[1] == digits[f[0]] for f in lines), "residue digits"


def test_benchmark_twice_then_clear(headless, launch, children, work):
    code, _, errors = headless.run(work, "/c", "/b")
    assert code == 0, f"/c /b exit {code}: {errors}"
    assert errors.count("/24]") == 24, "one progress line per candidate"
    [log] = logs(work, "Benchmark")
    assert logs(work, "Validation") == [], "no validation log"
    [block] = read_blocks(log)
    check_benchmark_block(block, 1)

    # A new program starts with an empty report: the second block holds its own
    # 24 lines, the log 48 in all, the first block untouched.
    first_bytes = log.read_bytes()
    code, _, errors = headless.run(work, "-B")
    assert code == 0, f"-B exit {code}: {errors}"
    assert log.read_bytes().startswith(first_bytes), "the first block is kept as it was"
    first, second = read_blocks(log)
    check_benchmark_block(first, 1)
    check_benchmark_block(second, 1)
    assert list(headless.home.iterdir()) == [], "a batch wrote settings"

    # /C deletes this version's and target's two logs only; with a window the
    # program stays open.
    validation = Path(str(log).replace("_Benchmark_", "_Validation_"))
    validation.write_bytes(b"old\r\n")
    others = [work / ("Kestle_0.9.9" + log.name[len("Kestle_1.8.1"):]),
              work / log.name.replace("_Benchmark_", "_Results_"),
              work / log.name.replace(".txt", "_copy.txt")]
    for other in others:
        other.write_bytes(b"keep\r\n")
    program = launch(["/C"], cwd=work)
    program.wait_for_main_window()
    assert not log.exists() and not validation.exists(), "/C deleted both logs"
    assert program.process.poll() is None, "/C alone leaves the program open"
    children.stop(program.process)
    assert all(o.read_bytes() == b"keep\r\n" for o in others), "other files kept"

    # Where no window can be seen /C deletes them all the same, then says that
    # there is nothing to run.
    for platform, said in ((None, "No display to show the window on"),
                           ("offscreen", "The platform offscreen shows no window")):
        for path in (log, validation):
            path.write_bytes(b"old\r\n")
        code, _, errors = headless.run(work, "/C", timeout=60, platform=platform)
        assert code == 2, f"/C on {platform}: exit {code}: {errors}"
        assert said in errors and "Use -B or -V" in errors, errors
        assert not log.exists() and not validation.exists(), \
            f"/C on {platform} deleted both logs"
        assert all(o.read_bytes() == b"keep\r\n" for o in others), "other files kept"


def test_validate(headless, work):
    """One Validate All, with routines of --candidates loaded: the 24 go to
    their log as they would alone, the loaded copies after them to one of
    their own."""
    (work / "Kestle_sentinel.txt").write_bytes(b"x\r\n")
    (work / "mine.txt").write_text(LISTING)
    code, _, errors = headless.run(work, "-V", "--candidates=mine.txt")
    assert code == 0, f"-V exit {code}: {errors}"
    assert REFUSED in errors, errors
    assert "WritesEbx_a failed: it changed EBX" in errors, errors
    assert logs(work, "Benchmark") == [], "no benchmark log"
    found = logs(work, "Validation")
    [log] = [path for path in found if not path.name.endswith("_Own.txt")]
    [own] = [path for path in found if path != log]
    assert own.name == log.name[:-4] + "_Own.txt", own.name
    [block] = read_blocks(log)
    check_header(block, "validation")
    assert block[2:] == [f"{name}\tPassed" for name in CANDIDATES], block[2:]
    [own_block] = read_blocks(own)
    check_header(own_block, "validation")
    assert own_block[2:] == [f"{name}\tPassed" for name in COPIES] + \
        [f"{name}\tFailed" for name in BROKEN_COPIES], own_block


def test_benchmark_before_validate(headless, work):
    code, _, errors = headless.run(work, "/B", "/V")
    assert code == 0, f"/B /V exit {code}: {errors}"
    assert len(logs(work, "Benchmark")) == 1, "benchmark log"
    assert logs(work, "Validation") == [], "the validation never ran"


class TestNoSwitch:
    """A start with nothing to run, and one that cannot start at all: each
    ends at once and says why where nobody sees a window."""

    @pytest.mark.parametrize("platform", ["offscreen", "minimal"])
    @pytest.mark.parametrize("arguments", [[], ["/X"], ["/Bx"], ["results.txt"], ["--B"]])
    def test_ends_where_no_window_can_be_seen(self, headless, work, platform, arguments):
        code, _, errors = headless.run(work, *arguments, platform=platform, timeout=60)
        assert code == 2, f"{arguments} on {platform}: exit {code}: {errors}"
        assert f"The platform {platform} shows no window, and there is nothing to run " \
               "without one. Use -B or -V" in errors, errors
        assert list(work.iterdir()) == [], f"{arguments}: nothing written"

    def test_an_unknown_long_option_is_said(self, headless, work):
        _, _, errors = headless.run(work, "--B", platform="offscreen", timeout=60)
        assert errors.startswith('kestle-bv: the unknown option "--B" is ignored; the switch is '
                                 'written -B or /B.\n'), errors

    @pytest.mark.parametrize("arguments", [["/X"], ["--B"]])
    def test_with_a_window_they_are_ignored(self, launch, work, arguments):
        program = launch(arguments, cwd=work)
        program.wait_for_main_window()
        assert program.close() == 0, f"{arguments}: closed"
        assert list(work.iterdir()) == [], "nothing written"

    # An X server's platform asked for without a server: the program's own
    # message, not the toolkit's abort.
    @pytest.mark.parametrize("arguments, platform, display", [
        (["/B"], "xcb", None), (["-platform", "xcb"], None, ":59999"), ([], "xcb", ":59999")])
    def test_xcb_without_a_server_is_said(self, headless, work, arguments, platform, display):
        code, _, errors = headless.run(work, *arguments, platform=platform, display=display,
                                       timeout=60)
        assert code == 1, f"{arguments} {platform} {display}: exit {code}: {errors}"
        assert 'No display to show the window on' in errors and \
               'the platform "xcb" was asked for' in errors, errors
        assert list(work.iterdir()) == [], "nothing written"

    # Under ulimit -v the toolkit could not start its threads and waited for
    # ever (or crashed): said at once, before anything runs.
    @pytest.mark.parametrize("arguments", [["-B"], ["/C"]])
    def test_too_small_an_address_space_is_said(self, headless, work, arguments):
        code, _, errors = headless.run(work, *arguments, address_space=100000 * 1024, timeout=60)
        assert code == 1, f"{arguments} under ulimit -v: exit {code}: {errors}"
        assert re.match(r"kestle-bv: Not enough memory to start: the address space is limited "
                        r"to 97 MiB \(ulimit -v\)", errors), errors
        assert list(work.iterdir()) == [], "nothing written"


@pytest.mark.parametrize("value", [
    ["--line-offset=8"], ["--line-offset=64"], ["--line-offset=-16"], ["--line-offset=abc"],
    ["--line-offset="], ["--line-offset"], ["--line-offset=32x"], ["--line-offset= 32"],
    ["--line-offset=0x10"], ["--line-offset=16", "--line-offset=32"]])
def test_bad_line_offset(headless, work, value):
    # A value that is no offset of the block in a line runs nothing.
    code, _, errors = headless.run(work, *value, "/C", "/B", timeout=60)
    assert code == 2, f"{value}: exit {code}: {errors}"
    assert "--line-offset" in errors and "0, 16, 32 or 48" in errors, f"{value}: {errors}"
    assert list(work.iterdir()) == [], f"{value}: nothing written"


@pytest.mark.parametrize("value", ["0", "-1", "1.5", "abc", "", "86401"])
def test_bad_time_limit(headless, work, value):
    # No limit that cannot be kept runs anything.
    code, _, errors = headless.run(work, f"--time-limit={value}", "/C", "/B", timeout=60)
    assert code == 2, f"{value}: exit {code}: {errors}"
    assert errors == ("kestle-bv: --time-limit=S takes the seconds that one validation or "
                      "benchmark of a loaded copy may take, a whole number from 1 to 86400, "
                      f'not "{value}"\n'), f"{value}: {errors}"
    assert list(work.iterdir()) == [], f"{value}: nothing written"


def test_benchmark_at_line_offset(headless, work):
    # The block at 32: its own log, with the copies' residues as ever; /C there
    # leaves the logs of the block as linked alone. Those two are named as the
    # program names them (json_test checks that -B writes that name).
    linked, linked_validation = (work / name for name in headless.log_names(work))
    linked_bytes = b"a block of the copies as linked\r\n"
    for log in (linked, linked_validation):
        log.write_bytes(linked_bytes)
    code, _, errors = headless.run(work, "--line-offset=8", "/C", timeout=60)
    assert code == 2 and linked.exists(), f"a bad value deletes nothing: exit {code}: {errors}"
    code, _, errors = headless.run(work, "--line-offset=32", "/C", "/B")
    assert code == 0, f"--line-offset=32 /C /B exit {code}: {errors}"
    placed = work / linked.name.replace(".txt", "_L32.txt")
    assert sorted(logs(work, "Benchmark")) == sorted([linked, placed]), logs(work, "Benchmark")
    assert linked.read_bytes() == linked_bytes, "the log as linked is untouched"
    assert linked_validation.read_bytes() == linked_bytes, "its validation log too"
    [block] = read_blocks(placed)
    check_benchmark_block(block, 1)


def test_no_display(headless, work):
    # Without a screen an interactive start has nothing to show: a clear message, no crash.
    code, _, errors = headless.run(work, timeout=60)
    assert code == 1, f"exit {code}: {errors}"
    assert "display" in errors.lower(), errors


def log_name_from_refusal(errors):
    found = re.search(r'Cannot write the log file "(Kestle_[^"/]+\.txt)": File too large\.', errors)
    assert found, f"no refusal naming the log: {errors}"
    return found.group(1)


def test_unusable_log_stops_before_the_batch(headless, work):
    # Under a file-size limit of nothing no log can grow: refused at once, and
    # the refusal names the log.
    started = time.monotonic()
    code, _, errors = headless.run(work, "-B", file_size=0, timeout=120)
    assert code == 1 and "/24]" not in errors, f"-B at a limit of 0 bytes: exit {code}: {errors}"
    assert list(work.iterdir()) == [], "nothing written"
    benchmark_log = log_name_from_refusal(errors)

    # A pipe in the place of either log is caught before its batch runs.
    for switch, log_name in (("-B", benchmark_log),
                             ("-V", benchmark_log.replace("_Benchmark_", "_Validation_"))):
        pipe = work / log_name
        os.mkfifo(pipe)
        code, _, errors = headless.run(work, switch, timeout=120)
        assert code == 1, f"{switch} with a pipe as its log: exit {code}: {errors}"
        assert f'Cannot read the log file "{log_name}": it is not a regular file.' in errors, \
            errors
        assert "/24]" not in errors, f"{switch}: the batch ran: {errors}"
        assert pipe.is_fifo() and list(work.iterdir()) == [pipe], "the pipe was kept"
        pipe.unlink()
    assert time.monotonic() - started < 60, "the refusals took as long as a batch"


def test_benchmark_over_file_size_limit(headless, work):
    # The block does not fit under the limit, found only as it is written:
    # the program is not killed by the signal of the limit, the old log stays
    # as it was, and the block goes to standard output instead.
    code, output, errors = headless.run(work, "-B", file_size=0, timeout=120)
    log = work / log_name_from_refusal(errors)
    old = b"an earlier block\r\n" * 100
    log.write_bytes(old)
    code, output, errors = headless.run(work, "-B", file_size=len(old) + 100)
    assert code == 1, f"-B over the limit: exit {code}: {errors}"
    assert f'Cannot write the log file "{log.name}": File too large.' in errors, errors
    assert errors.count("/24]") == 24, "the batch ran to its end"
    assert log.read_bytes() == old, "the old log changed"
    assert list(work.iterdir()) == [log], "nothing else was left"
    lines = output.split(b"\r\n")
    assert output.endswith(b"\r\n\r\n") and len(lines) == 2 + 24 + 2, \
        f"standard output is not the block: {output!r}"
    [block] = read_blocks_from(output)
    check_benchmark_block(block, 1)


def test_qt_option_then_closed_progress_pipe(headless, work):
    # Qt's -qwindowtitle takes "-B" as its value, yet the switch counts; a
    # reader of the progress lines that goes away after the first, as
    # "kestle-bv -B 2>&1 | head -n 1" does, does not end the batch.
    process = headless.start(work, "-qwindowtitle", "-B", stderr=subprocess.PIPE)
    first = process.stderr.readline().decode(errors="replace")
    process.stderr.close()
    code = process.wait(timeout=900)
    assert code == 0, f"exit {code}"
    # Before the progress: where the kernel gives no counters, as on most
    # virtual machines, the notice that says so.
    assert any(said in first for said in ("/24] ", "priority", "No performance counters")), \
        f"first line {first!r}"
    [log] = logs(work, "Benchmark")
    [block] = read_blocks(log)
    check_benchmark_block(block, 1)


def test_stopped_by_a_signal(headless, work, children):
    # A batch ended by SIGTERM or Ctrl-C leaves the log as it was and says
    # on standard error what it lost: the runs that were done.
    log = None
    for stop, earlier in ((signal.SIGTERM, b""), (signal.SIGINT, b"an earlier block\r\n\r\n")):
        if earlier:
            log.write_bytes(earlier)
        process = headless.start(work, "-B", stderr=subprocess.PIPE)
        progress = ""
        while "[2/24]" not in progress:
            line = process.stderr.readline().decode(errors="replace")
            assert line, f"the batch ended before its second run: {progress}"
            progress += line
        process.send_signal(stop)
        rest = process.stderr.read().decode(errors="replace")
        code = children.stop(process)
        assert code == -stop, f"exit {code}"
        [said] = [line for line in rest.splitlines() if "stopped;" in line]
        found = re.fullmatch(r"kestle-bv: stopped; the block of (\d+) runs was not logged, "
                             r"(Kestle_\S+_Benchmark_\S+\.txt) is as it was", said)
        assert found and int(found.group(1)) >= 2, said
        log = work / found.group(2)
        if earlier:
            assert log.read_bytes() == earlier, "the log changed"
        else:
            assert not log.exists(), "a log was left"


def test_platform_option_without_name(headless, work):
    # Qt would take the switch for the name of a platform and abort.
    for arguments in (["-platform", "-B"], ["-B", "--platform"]):
        code, _, errors = headless.run(work, *arguments, timeout=60)
        assert code == 1, f"{arguments}: exit {code}: {errors}"
        assert "-platform" in errors and "name of a platform" in errors, errors
    assert list(work.iterdir()) == [], "nothing written"


@pytest.mark.parametrize("argument", ["--help", "--version"])
def test_answer_that_cannot_be_printed(headless, work, argument):
    # The answer is all that was asked for: one lost to a full standard output is said.
    code, _, errors = headless.run(work, argument, timeout=60, full_output=True)
    assert code == 1, f"{argument}: exit {code}: {errors}"
    assert errors == "kestle-bv: Cannot write to standard output: No space left on device.\n", \
        errors
