"""What a new user may do wrong, and what the program makes of it."""

import os
import random
import re
import shutil
import time

import pytest

from common import CANDIDATE_DIGITS, CANDIDATES, make_folder, read_lines, wait_for, wait_for_file
from main_window import BLUE, GREEN

ALIGNMENT_LINES = [f"{name}\t{digit}" for name, digit in zip(CANDIDATES, CANDIDATE_DIGITS)]


def fill_report(program):
    program.click("AlignCheck")
    program.wait_for_box_colour("AlignCheckEdit", GREEN, timeout=30)


def test_save_into_read_only_folder_shows_error_and_keeps_report(launch, x_server, work,
                                                                 tmp_path):
    out = make_folder(tmp_path / "out")
    launcher, env = x_server.unprivileged(work, out)
    read_only = make_folder(tmp_path / "read-only", mode=0o555)
    program = launch(cwd=work, env=env, launcher=launcher)
    program.wait_for_main_window()
    fill_report(program)

    program.click("SaveResults")
    dialog = program.new_window()
    x_server.focus(dialog)
    x_server.key("ctrl+a")
    x_server.type_text(str(read_only / "report.txt"))
    x_server.key("Return")
    message = program.new_window(known=[dialog])
    x_server.focus(message)
    x_server.key("Return")
    program.wait_window_gone(message)
    assert os.listdir(read_only) == [], "something was written into the read-only folder"

    # The report is whole: the next save elsewhere holds all of it.
    saved = out / "report.txt"
    program.save_report(saved)
    assert read_lines(wait_for_file(saved)) == ALIGNMENT_LINES, "the report changed"
    assert program.close() == 0, "the program did not end with code 0 after Close"


@pytest.fixture
def benchmark_log_name(launch, executable, tmp_path):
    """The benchmark log's name, read off the name that Save Results proposes."""
    folder = make_folder(tmp_path / "proposal")
    copy = folder / executable.name
    shutil.copy2(executable, copy)
    program = launch(cwd=folder, program=copy)
    program.wait_for_main_window()
    program.save_report()
    proposed = wait_for(lambda: [n for n in os.listdir(folder) if "_Results_" in n], 10,
                        "the proposed results file")[0]
    assert program.close() == 0, "the program did not end with code 0 after Close"
    return proposed.replace("_Results_", "_Benchmark_")


def test_unattended_benchmark_into_unusable_log_keeps_window_open(launch, x_server, tmp_path,
                                                                  benchmark_log_name):
    """Two starts with -B side by side: one where a folder has the log's
    name, one in a folder the user may not write. Each shows why the log was
    not written and stays open, and nothing on disk changes."""
    taken = make_folder(tmp_path / "taken")
    (taken / benchmark_log_name).mkdir()
    launcher, env = x_server.unprivileged()
    read_only = make_folder(tmp_path / "read-only", mode=0o555)
    programs = [launch(["-B"], cwd=taken),
                launch(["-B"], cwd=read_only, env=env, launcher=launcher)]
    for program in programs:
        program.wait_for_main_window()
    # Both messages first: one showing up takes the keyboard focus.
    messages = [program.new_window(timeout=600) for program in programs]
    for program, message in zip(programs, messages):
        x_server.focus(message)
        x_server.key("Return")
        program.wait_window_gone(message)
    assert os.listdir(taken) == [benchmark_log_name] \
        and os.listdir(taken / benchmark_log_name) == [], \
        "the folder in the log's place changed"
    assert os.listdir(read_only) == [], "something was written into the read-only folder"
    for program in programs:
        assert program.process.poll() is None, "a failed unattended run ended the program"
        x_server.focus(program.window)
        x_server.key("alt+c")
        assert program.process.wait(20) == 0, "the program did not end with code 0 after Alt+C"


def kept_before_new_block(data):
    """An old log's bytes as a new block follows them: all of them as they
    were, and a line end where the last line had none (CR LF, a lone CR and a
    lone LF each end a line)."""
    if data and data[-1:] not in (b"\r", b"\n"):
        return data + b"\r\n"
    return data


def garbage():
    # Every byte value, NUL, CR and LF included, in no order.
    return bytes(range(256)) + random.Random(8).randbytes(64 * 1024)


def mixed_line_ends():
    return b"first\rsecond\nthird\r\nfourth \xe9\r\rsixth without end"


# Several hundred megabytes of earlier blocks' lines, written and compared
# chunk by chunk.
HUGE_LOG_CHUNK = b"Max_RTL_IA32_1_a\t0\t1234\r\n" * 40000
HUGE_LOG_CHUNKS = 300


def write_huge_log(path):
    with open(path, "wb") as stream:
        for _ in range(HUGE_LOG_CHUNKS):
            stream.write(HUGE_LOG_CHUNK)


def check_huge_log(path):
    with open(path, "rb") as stream:
        for _ in range(HUGE_LOG_CHUNKS):
            assert stream.read(len(HUGE_LOG_CHUNK)) == HUGE_LOG_CHUNK, \
                "huge: the old lines were not kept"
        check_new_block(stream.read(), "huge")


def check_new_block(data, where):
    lines = data.split(b"\r\n")
    assert len(lines) == 2 + 24 + 1 + 1 and lines[-2:] == [b"", b""], \
        f"{where}: the new block has {len(lines) - 1} lines"
    assert re.match(rb'\[.+\] Running "kestle-bv" benchmark version 1\.8\.1 ', lines[0]) \
        and lines[1].startswith(b"OS: "), f"{where}: the new block's header is {lines[:2]}"
    assert sorted(line.split(b"\t")[0].decode() for line in lines[2:26]) == sorted(CANDIDATES), \
        f"{where}: the new block does not hold one line per candidate"


def test_unattended_benchmark_appends_to_awkward_logs(launch, tmp_path, benchmark_log_name):
    """-B side by side on three old logs: binary garbage, lines with lone CR
    and LF ends, and one of several hundred megabytes. Each keeps every byte
    as it was and gets one whole new block on a line of its own."""
    old_logs = {"garbage": garbage(), "line-ends": mixed_line_ends()}
    folders = {name: make_folder(tmp_path / name) for name in (*old_logs, "huge")}
    for name, data in old_logs.items():
        (folders[name] / benchmark_log_name).write_bytes(data)
    write_huge_log(folders["huge"] / benchmark_log_name)
    programs = {name: launch(["-B"], cwd=folder) for name, folder in folders.items()}
    for name, program in programs.items():
        code = program.wait(600, f"{name}: the unattended benchmark did not end")
        assert code == 0, f"{name}: the program ended with {code}: {program.output()}"
        assert os.listdir(folders[name]) == [benchmark_log_name], \
            f"{name}: {os.listdir(folders[name])}"

    for name, data in old_logs.items():
        written = (folders[name] / benchmark_log_name).read_bytes()
        kept = kept_before_new_block(data)
        assert written.startswith(kept), f"{name}: the old bytes were not kept as they were"
        check_new_block(written[len(kept):], name)
    check_huge_log(folders["huge"] / benchmark_log_name)


def test_display_going_away_ends_program(launch, x_server, children, work):
    """Losing the X server in the middle of a validation ends the program
    once the validation has run, with a failure code and not by a signal."""
    program = launch(cwd=work)
    program.wait_for_main_window()
    program.click("Validate")
    program.wait_for_box_colour("ValidEdit", BLUE, timeout=30)
    children.stop(x_server.process)
    code = program.wait(300, "the program went on without its display")
    assert code > 0, f"the program ended with {code} when its display went away"
    assert "X11 connection broke" in program.output(), "no word on the lost display"
    assert os.listdir(work) == [], "files were left behind"


def test_clear_switch_deletes_only_this_targets_logs(launch, work, benchmark_log_name):
    validation_log = benchmark_log_name.replace("_Benchmark_", "_Validation_")
    other_target = "Kestle_1.8.1_Benchmark_Dothan.txt"
    for name in (benchmark_log_name, validation_log, other_target):
        (work / name).write_bytes(b"an earlier block\r\n")
    program = launch(["/c"], cwd=work)
    program.wait_for_main_window()
    wait_for(lambda: os.listdir(work) == [other_target], 10, "the two logs to go")
    time.sleep(1)
    assert program.process.poll() is None, "-C alone ended the program"
    assert program.close() == 0, "the program did not end with code 0 after Close"


@pytest.mark.parametrize("args", [["/X"], ["-Bx"], ["--B"], ["B"], ["/Bench"], ["/B-"],
                                  ["report.txt"], [""]])
def test_arguments_that_are_no_switch_leave_program_interactive(launch, work, args):
    program = launch(args, cwd=work)
    program.wait_for_main_window()
    # Long enough for the posted switch message to have been handled.
    time.sleep(1.5)
    assert program.process.poll() is None, f"{args} ended the program"
    assert os.listdir(work) == [], f"{args} wrote {os.listdir(work)}"
    assert program.close() == 0, f"{args}: the program did not end with code 0 after Close"
