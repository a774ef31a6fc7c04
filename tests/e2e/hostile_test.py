"""What a new user may do wrong, and what the program makes of it.

Usage: hostile_test.py PROGRAM
"""

import os
import random
import re
import shutil
import subprocess
import sys
import time

from harness import (BLUE, CANDIDATE_DIGITS, CANDIDATES, GREEN, Program, Session, check,
                     read_lines, run_cases, select_cases, wait_for, wait_for_file)

arguments = None
ALIGNMENT_LINES = [f"{name}\t{digit}" for name, digit in zip(CANDIDATES, CANDIDATE_DIGITS)]


def fill_report(program):
    program.click("AlignCheck")
    program.wait_for_box_colour("AlignCheckEdit", GREEN, timeout=30)


def test_save_into_read_only_folder_shows_error_and_keeps_report():
    with Session("e2e-hostile") as session:
        session.start_x_server()
        launcher, env = session.unprivileged("work", "out")
        read_only = session.folder("read-only", mode=0o555)
        program = Program(session, arguments.program, cwd=session.folder("work"), env=env,
                          launcher=launcher)
        program.wait_for_main_window()
        fill_report(program)

        program.click("SaveResults")
        dialog = program.new_window()
        session.xdotool("windowfocus", "--sync", dialog)
        session.key("ctrl+a")
        session.type_text(os.path.join(read_only, "report.txt"))
        session.key("Return")
        message = program.new_window(known=[dialog])
        session.xdotool("windowfocus", "--sync", message)
        session.key("Return")
        program.wait_window_gone(message)
        check(os.listdir(read_only) == [], "something was written into the read-only folder")

        # The report is whole: the next save elsewhere holds all of it.
        saved = os.path.join(session.root, "out", "report.txt")
        program.save_report(saved)
        check(read_lines(wait_for_file(saved)) == ALIGNMENT_LINES, "the report changed")
        check(program.close() == 0, "the program did not end with code 0 after Close")


def benchmark_log_name(session):
    """The benchmark log's name, read off the name that Save Results proposes."""
    folder = session.folder("proposal")
    executable = os.path.join(folder, os.path.basename(arguments.program))
    shutil.copy2(arguments.program, executable)
    program = Program(session, executable, cwd=folder)
    program.wait_for_main_window()
    program.save_report()
    proposed = wait_for(lambda: [n for n in os.listdir(folder) if "_Results_" in n], 10,
                        "the proposed results file")[0]
    check(program.close() == 0, "the program did not end with code 0 after Close")
    return proposed.replace("_Results_", "_Benchmark_")


def test_unattended_benchmark_into_unusable_log_keeps_window_open():
    """Two starts with -B side by side: one where a folder has the log's
    name, one in a folder the user may not write. Each shows why the log was
    not written and stays open, and nothing on disk changes."""
    with Session("e2e-hostile") as session:
        session.start_x_server()
        log_name = benchmark_log_name(session)
        taken = session.folder("taken")
        os.mkdir(os.path.join(taken, log_name))
        launcher, env = session.unprivileged()
        read_only = session.folder("read-only", mode=0o555)
        programs = [Program(session, arguments.program, ["-B"], cwd=taken),
                    Program(session, arguments.program, ["-B"], cwd=read_only, env=env,
                            launcher=launcher)]
        for program in programs:
            program.wait_for_main_window()
        # Both messages first: one showing up takes the keyboard focus.
        messages = [program.new_window(timeout=600) for program in programs]
        for program, message in zip(programs, messages):
            session.xdotool("windowfocus", "--sync", message)
            session.key("Return")
            program.wait_window_gone(message)
        check(os.listdir(taken) == [log_name] and os.listdir(os.path.join(taken, log_name)) == [],
              "the folder in the log's place changed")
        check(os.listdir(read_only) == [], "something was written into the read-only folder")
        for program in programs:
            check(program.process.poll() is None, "a failed unattended run ended the program")
            session.xdotool("windowfocus", "--sync", program.window)
            session.key("alt+c")
            check(program.process.wait(20) == 0, "the program did not end with code 0 after Alt+C")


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
            check(stream.read(len(HUGE_LOG_CHUNK)) == HUGE_LOG_CHUNK,
                  "huge: the old lines were not kept")
        check_new_block(stream.read(), "huge")


def check_new_block(data, where):
    lines = data.split(b"\r\n")
    check(len(lines) == 2 + 24 + 1 + 1 and lines[-2:] == [b"", b""],
          f"{where}: the new block has {len(lines) - 1} lines")
    check(re.match(rb'\[.+\] Running "kestle-bv" benchmark version 1\.8\.1 ', lines[0])
          and lines[1].startswith(b"OS: "), f"{where}: the new block's header is {lines[:2]}")
    check(sorted(line.split(b"\t")[0].decode() for line in lines[2:26]) == sorted(CANDIDATES),
          f"{where}: the new block does not hold one line per candidate")


def test_unattended_benchmark_appends_to_awkward_logs():
    """-B side by side on three old logs: binary garbage, lines with lone CR
    and LF ends, and one of several hundred megabytes. Each keeps every byte
    as it was and gets one whole new block on a line of its own."""
    with Session("e2e-hostile") as session:
        session.start_x_server()
        log_name = benchmark_log_name(session)
        old_logs = {"garbage": garbage(), "line-ends": mixed_line_ends()}
        folders = {name: session.folder(name) for name in (*old_logs, "huge")}
        for name, data in old_logs.items():
            with open(os.path.join(folders[name], log_name), "wb") as stream:
                stream.write(data)
        write_huge_log(os.path.join(folders["huge"], log_name))
        programs = {name: Program(session, arguments.program, ["-B"], cwd=folder)
                    for name, folder in folders.items()}
        for name, program in programs.items():
            try:
                code = program.process.wait(600)
            except subprocess.TimeoutExpired:
                check(False, f"{name}: the unattended benchmark did not end")
            check(code == 0, f"{name}: the program ended with {code}: {program.output()}")
            check(os.listdir(folders[name]) == [log_name], f"{name}: {os.listdir(folders[name])}")

        for name, data in old_logs.items():
            with open(os.path.join(folders[name], log_name), "rb") as stream:
                written = stream.read()
            kept = kept_before_new_block(data)
            check(written.startswith(kept), f"{name}: the old bytes were not kept as they were")
            check_new_block(written[len(kept):], name)
        check_huge_log(os.path.join(folders["huge"], log_name))


def test_display_going_away_ends_program():
    """Losing the X server in the middle of a validation ends the program
    once the validation has run, with a failure code and not by a signal."""
    with Session("e2e-hostile") as session:
        session.start_x_server()
        x_server = session.children[-1]
        program = Program(session, arguments.program, cwd=session.folder("work"))
        program.wait_for_main_window()
        program.click("Validate")
        program.wait_for_box_colour("ValidEdit", BLUE, timeout=30)
        session.stop(x_server)
        try:
            code = program.process.wait(300)
        except subprocess.TimeoutExpired:
            check(False, "the program went on without its display")
        check(code > 0, f"the program ended with {code} when its display went away")
        check("X11 connection broke" in program.output(), "no word on the lost display")
        check(os.listdir(os.path.join(session.root, "work")) == [], "files were left behind")


def test_clear_switch_deletes_only_this_targets_logs():
    with Session("e2e-hostile") as session:
        session.start_x_server()
        benchmark_log = benchmark_log_name(session)
        validation_log = benchmark_log.replace("_Benchmark_", "_Validation_")
        other_target = "Kestle_1.8.1_Benchmark_Dothan.txt"
        work = session.folder("work")
        for name in (benchmark_log, validation_log, other_target):
            with open(os.path.join(work, name), "wb") as stream:
                stream.write(b"an earlier block\r\n")
        program = Program(session, arguments.program, ["/c"], cwd=work)
        program.wait_for_main_window()
        wait_for(lambda: os.listdir(work) == [other_target], 10, "the two logs to go")
        time.sleep(1)
        check(program.process.poll() is None, "-C alone ended the program")
        check(program.close() == 0, "the program did not end with code 0 after Close")

def test_arguments_that_are_no_switch_leave_program_interactive():
    cases = [["/X"], ["-Bx"], ["--B"], ["B"], ["/Bench"], ["/B-"], ["report.txt"], [""]]
    with Session("e2e-hostile") as session:
        session.start_x_server()
        for args in cases:
            work = session.folder("work-" + str(cases.index(args)))
            program = Program(session, arguments.program, args, cwd=work)
            program.wait_for_main_window()
            # Long enough for the posted switch message to have been handled.
            time.sleep(1.5)
            check(program.process.poll() is None, f"{args} ended the program")
            check(os.listdir(work) == [], f"{args} wrote {os.listdir(work)}")
            check(program.close() == 0, f"{args}: the program did not end with code 0 after Close")


def main():
    global arguments
    arguments, cases = select_cases(
        [test_save_into_read_only_folder_shows_error_and_keeps_report,
         test_unattended_benchmark_into_unusable_log_keeps_window_open,
         test_unattended_benchmark_appends_to_awkward_logs,
         test_display_going_away_ends_program,
         test_clear_switch_deletes_only_this_targets_logs,
         test_arguments_that_are_no_switch_leave_program_interactive])
    return run_cases(cases)

if __name__ == "__main__":
    sys.exit(main())
