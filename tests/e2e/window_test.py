"""The main window driven as a user drives it: real clicks and keys on Xvfb.

Usage: window_test.py PROGRAM [--screenshot PNG]
"""

import os
import re
import shutil
import subprocess
import sys

from harness import (BLUE, YELLOW, CANDIDATE_DIGITS, CANDIDATES, CONTROLS, DESIGNED_CAPTION, GREEN,
                     MAIN_WINDOW_ORIGIN, MAIN_WINDOW_SIZE, RED, SCREEN_HEIGHT, SCREEN_WIDTH,
                     Program, Session, check, read_lines, run_cases, select_cases, wait_for, wait_for_file)

CAPTION_PATTERN = re.compile(
    "^" + re.escape(DESIGNED_CAPTION) + r"   \((?P<toolchain>.+) with (?P<build>.+)\) "
    r"\((?P<target>[^:]+) : (?P<features>.+)\)$")
BENCHMARK_LINE = re.compile(r"^(?P<name>Max_\w+_[a-d])\t(?P<digit>[0-9A-F])\t(?P<ms>0|[1-9]\d*)$")

arguments = None


def start(session):
    """Starts a copy of the program in a folder of its own, so that what
    Save Results proposes in the program's folder lands in the session."""
    session.start_x_server()
    program_folder = session.folder("bin")
    executable = os.path.join(program_folder, os.path.basename(arguments.program))
    shutil.copy2(arguments.program, executable)
    program = Program(session, executable, cwd=session.folder("work"))
    program.wait_for_main_window()
    return program


def test_start_up_caption_and_empty_save():
    with Session("e2e") as session:
        program = start(session)
        caption = session.window_name(program.window)
        match = CAPTION_PATTERN.match(caption)
        check(match, f"caption has not the expected form: {caption!r}")
        left, top, width, height = session.window_geometry(program.window)
        check((left, top) == MAIN_WINDOW_ORIGIN, f"window sits at {left},{top}")
        check((width, height) == MAIN_WINDOW_SIZE, f"window is {width}x{height}")

        shot = program.screenshot()
        for box in ("ValidEdit", "AlignCheckEdit", "MaxSpreadEdit"):
            check(program.box_colour(box, shot) not in (GREEN, RED, BLUE),
                  f"{box} is coloured right after start")

        # Enter takes the proposed name in the program's own folder; the
        # report is empty, so the file is too.
        program.save_report()
        bin_folder = os.path.join(session.root, "bin")
        saved = wait_for(lambda: [n for n in os.listdir(bin_folder) if "_Results_" in n], 10,
                         "the proposed results file")
        name = saved[0]
        target = match.group("target")
        expected = r"Kestle_1\.8\.1_Results_" + re.escape(target) + r"(_.+_F\d+_M\d+)?\.txt"
        check(re.fullmatch(expected, name), f"proposed {name!r} does not fit target {target!r}")
        check(os.path.getsize(os.path.join(bin_folder, name)) == 0,
              "saving an empty report wrote something")
        check(os.listdir(os.path.join(session.root, "work")) == [],
              "start-up or Save Results wrote into the current folder")

        # After a save under another name the proposal is the same again: Enter
        # meets the file saved first and asks before replacing it.
        program.save_report(os.path.join(session.folder("out"), "elsewhere.txt"))
        program.save_report(replace=True)
        check(sorted(os.listdir(bin_folder)) == sorted([name, os.path.basename(arguments.program)]),
              f"the program's folder holds {os.listdir(bin_folder)}")
        check(program.close() == 0, "the program did not end with code 0 after Close")


def test_benchmark_validate_and_align_check():
    with Session("e2e") as session:
        program = start(session)
        out = session.folder("out")
        index = CANDIDATES.index("Max_ZRN_IA32_1_c")

        shot = program.benchmark(index)
        check(program.box_colour("MaxSpreadEdit", shot) not in (GREEN, YELLOW, RED),
              "one benchmark line gave a spread colour")

        after_benchmark = os.path.join(out, "after-benchmark.txt")
        program.save_report(after_benchmark)
        lines = read_lines(wait_for_file(after_benchmark))
        check(len(lines) == 1, f"expected one benchmark line, got {lines}")
        line = BENCHMARK_LINE.match(lines[0])
        check(line and line.group("name") == CANDIDATES[index]
              and line.group("digit") == CANDIDATE_DIGITS[index],
              f"benchmark line {lines[0]!r} is not that of {CANDIDATES[index]}")

        # Validation keeps the window from taking input; a Save clicked while
        # it runs opens its dialog only once the verdict is in.
        program.click("Validate")
        program.wait_for_box_colour("ValidEdit", BLUE, timeout=30)
        after_validation = os.path.join(out, "after-validation.txt")
        program.click("SaveResults")
        dialog = program.new_window(timeout=300)
        check(program.box_colour("ValidEdit", near_left=True) == GREEN,
              "the save dialog opened before the validation had finished")
        session.xdotool("windowfocus", "--sync", dialog)
        session.key("ctrl+a")
        session.type_text(after_validation)
        session.key("Return")
        program.wait_window_gone(dialog)
        lines = read_lines(wait_for_file(after_validation))
        check(lines[1:] == [f"{CANDIDATES[index]}\tPassed"] and lines[0] == line.group(0),
              f"report after validation: {lines}")

        program.click("AlignCheck")
        program.wait_for_box_colour("AlignCheckEdit", GREEN, timeout=30)
        after_check = os.path.join(out, "after-check.txt")
        program.save_report(after_check)
        lines = read_lines(wait_for_file(after_check))
        expected = [f"{name}\t{digit}" for name, digit in zip(CANDIDATES, CANDIDATE_DIGITS)]
        check(lines[2:] == expected, f"alignment-check lines: {lines[2:]}")
        check(program.close() == 0, "the program did not end with code 0 after Close")


def report_is_blank(program):
    left, top, width, height = CONTROLS["Report"]
    # Inside the frame, left of the scroll bar.
    return len(program.screenshot().colours(left + 4, top + 4, width - 30, height - 8)) == 1


def test_spreads_duplicate_digit_clear_and_overwrite():
    with Session("e2e") as session:
        program = start(session)
        out = session.folder("out")
        check(report_is_blank(program), "the report is not empty at start")
        # Copy a twice and copy b once: both spreads have a pair to show.
        copy_a, copy_b = CANDIDATES.index("Max_TQW_IA32_1_a"), CANDIDATES.index("Max_TQW_IA32_1_b")
        for index in (copy_a, copy_b, copy_a):
            shot = program.benchmark(index)
        if arguments.screenshot:
            session.save_screenshot(program.window, arguments.screenshot)
        spread_colour = program.box_colour("MaxSpreadEdit", shot)

        # The two benchmark lines of copy a and the check's line of it carry
        # the same digit.
        program.click("AlignCheck")
        program.wait_for_box_colour("AlignCheckEdit", RED, timeout=30)
        report = os.path.join(out, "report.txt")
        program.save_report(report)
        lines = read_lines(wait_for_file(report))
        check(len(lines) == 27, f"expected 3 benchmark and 24 check lines, got {len(lines)}")
        benchmarks = [BENCHMARK_LINE.match(line) for line in lines[:3]]
        check(all(benchmarks), f"benchmark lines: {lines[:3]}")
        check(sorted((m.group("name"), m.group("digit")) for m in benchmarks)
              == [(CANDIDATES[copy_a], "4"), (CANDIDATES[copy_a], "4"), (CANDIDATES[copy_b], "C")],
              f"benchmark lines: {lines[:3]}")
        times = [int(m.group("ms")) for m in benchmarks]
        check(times == sorted(times), f"the report is not in order of time: {times}")
        same_copy = [int(m.group("ms")) for m in benchmarks
                     if m.group("name") == CANDIDATES[copy_a]]
        check(spread_colour in (GREEN, YELLOW, RED) or same_copy[0] == same_copy[1],
              f"Max spread shows no spread colour: {spread_colour}")
        before = open(report, "rb").read()

        program.click("Clear")
        wait_for(lambda: report_is_blank(program), 10, "the report to empty")
        check(program.box_colour("AlignCheckEdit") == RED, "Clear changed AlignCheckEdit")

        # Saving over the earlier file asks first; No keeps it whole.
        program.save_report(report, replace=False)
        check(open(report, "rb").read() == before, "declining the overwrite changed the file")
        program.save_report(report, replace=True)
        wait_for(lambda: os.path.getsize(report) == 0, 10, "the cleared report to be saved")
        check(program.close() == 0, "the program did not end with code 0 after Close")


def test_about_box():
    with Session("e2e") as session:
        program = start(session)
        program.park_mouse()
        # What a click can change: the selection, the report, the side panel.
        def content(shot):
            side_panel = (608, 56, 121, 293)
            return [shot.region(*place) for place in
                    (CONTROLS["FunctionSelection"], CONTROLS["Report"], side_panel)]
        before = content(program.stable_screenshot())
        program.click("About")
        about = program.new_window()
        name = session.window_name(about)
        check(name == "About", f"About box is named {name!r}")
        left, top, width, height = session.window_geometry(about)
        check((width, height) == (227, 213), f"About box is {width}x{height}")
        check(abs(left - (SCREEN_WIDTH - width) // 2) <= 1
              and abs(top - (SCREEN_HEIGHT - height) // 2) <= 1,
              f"About box is not centred on the screen: {left},{top}")
        # Modal: a click on the main window's Clear goes nowhere.
        program.click("Clear")
        check(about in session.visible_windows(".*", program.process.pid),
              "About closed on a click outside")
        session.xdotool("windowfocus", "--sync", about)
        session.key("Return")
        program.wait_window_gone(about)
        program.park_mouse()
        check(content(program.stable_screenshot()) == before, "the main window changed")
        # Close's access key ends the program too.
        session.xdotool("windowfocus", "--sync", program.window)
        session.key("alt+c")
        try:
            code = program.process.wait(20)
        except subprocess.TimeoutExpired:
            check(False, "Alt+C did not close the window")
        check(code == 0, f"the program ended with {code} after Alt+C")


def test_report_as_it_stands_under_an_error_box():
    """A Benchmark on a report that holds a validation line adds its line and
    then fails at the sort: the box that says so opens over a report that
    already shows the new line."""
    with Session("e2e") as session:
        program = start(session)
        program.click("Validate")
        program.wait_for_box_colour("ValidEdit", GREEN, timeout=300)
        program.park_mouse()
        left, top, width, _ = CONTROLS["Report"]
        # The first two lines, inside the frame and left of the scroll bar.
        two_lines = (left + 4, top + 4, width - 30, 28)
        validated = program.stable_screenshot()
        program.click("Benchmark")
        box = program.new_window(timeout=120)
        check(session.window_name(box) != "About", "the About box opened instead of an error")
        program.park_mouse()
        under_box = program.stable_screenshot()
        check(under_box.region(*two_lines) != validated.region(*two_lines),
              "the report under the error box does not show the benchmark's line")
        session.xdotool("windowfocus", "--sync", box)
        session.key("Return")
        program.wait_window_gone(box)
        program.park_mouse()
        check(program.stable_screenshot().region(*two_lines) == under_box.region(*two_lines),
              "the report changed once the error box was closed")
        check(program.close() == 0, "the program did not end with code 0 after Close")


def main():
    global arguments
    arguments, cases = select_cases(
        [test_start_up_caption_and_empty_save, test_benchmark_validate_and_align_check,
         test_spreads_duplicate_digit_clear_and_overwrite, test_about_box,
         test_report_as_it_stands_under_an_error_box],
        options=["--screenshot"])
    return run_cases(cases)

if __name__ == "__main__":
    sys.exit(main())
