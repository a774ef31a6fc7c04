"""What a new user may do wrong, and what the program makes of it.

Usage: hostile_test.py PROGRAM
"""

import os
import shutil
import subprocess
import sys
import time

from harness import (BLUE, CANDIDATE_DIGITS, CANDIDATES, GREEN, Program, Session, check,
                     read_lines, run_cases, wait_for, wait_for_file)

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
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("cases", nargs="*")
    arguments = parser.parse_args()
    arguments.program = os.path.abspath(arguments.program)
    cases = [test_save_into_read_only_folder_shows_error_and_keeps_report,
             test_unattended_benchmark_into_unusable_log_keeps_window_open,
             test_display_going_away_ends_program,
             test_arguments_that_are_no_switch_leave_program_interactive]
    if arguments.cases:
        cases = [case for case in cases if case.__name__ in arguments.cases]
    return run_cases(cases)


if __name__ == "__main__":
    sys.exit(main())
