"""The main window driven as a user drives it: real clicks and keys on Xvfb."""

import os
import re
import shutil

import pytest

from common import CANDIDATE_DIGITS, CANDIDATES, make_folder, read_lines, wait_for, wait_for_file
from display import SCREEN_HEIGHT, SCREEN_WIDTH
from main_window import (BLUE, CONTROLS, DESIGNED_CAPTION, GREEN, MAIN_WINDOW_ORIGIN,
                         MAIN_WINDOW_SIZE, RED, YELLOW)

CAPTION_PATTERN = re.compile(
    "^" + re.escape(DESIGNED_CAPTION) + r"   \((?P<toolchain>.+) with (?P<build>.+)\) "
    r"\((?P<target>[^:]+) : (?P<features>.+)\)$")
BENCHMARK_LINE = re.compile(r"^(?P<name>Max_\w+_[a-d])\t(?P<digit>[0-9A-F])\t(?P<ms>0|[1-9]\d*)$")


@pytest.fixture
def program(launch, executable, work, tmp_path):
    """A copy of the program started in a folder of its own, so that what
    Save Results proposes in the program's folder lands in the test's."""
    copy = make_folder(tmp_path / "bin") / executable.name
    shutil.copy2(executable, copy)
    program = launch(program=copy, cwd=work)
    program.wait_for_main_window()
    return program


def test_start_up_caption_and_empty_save(program, x_server, executable, work, tmp_path):
    caption = x_server.window_name(program.window)
    match = CAPTION_PATTERN.match(caption)
    assert match, f"caption has not the expected form: {caption!r}"
    left, top, width, height = x_server.window_geometry(program.window)
    assert (left, top) == MAIN_WINDOW_ORIGIN, f"window sits at {left},{top}"
    assert (width, height) == MAIN_WINDOW_SIZE, f"window is {width}x{height}"

    shot = program.screenshot()
    for box in ("ValidEdit", "AlignCheckEdit", "MaxSpreadEdit"):
        assert program.box_colour(box, shot) not in (GREEN, RED, BLUE), \
            f"{box} is coloured right after start"

    # Enter takes the proposed name in the program's own folder; the
    # report is empty, so the file is too.
    program.save_report()
    bin_folder = tmp_path / "bin"
    saved = wait_for(lambda: [n for n in os.listdir(bin_folder) if "_Results_" in n], 10,
                     "the proposed results file")
    name = saved[0]
    target = match.group("target")
    expected = r"Kestle_1\.8\.1_Results_" + re.escape(target) + r"(_.+_F\d+_M\d+)?\.txt"
    assert re.fullmatch(expected, name), f"proposed {name!r} does not fit target {target!r}"
    assert os.path.getsize(bin_folder / name) == 0, "saving an empty report wrote something"
    assert os.listdir(work) == [], \
        "start-up or Save Results wrote into the current folder"

    # After a save under another name the proposal is the same again: Enter
    # meets the file saved first and asks before replacing it.
    program.save_report(make_folder(tmp_path / "out") / "elsewhere.txt")
    program.save_report(replace=True)
    assert sorted(os.listdir(bin_folder)) == sorted([name, executable.name]), \
        f"the program's folder holds {os.listdir(bin_folder)}"
    assert program.close() == 0, "the program did not end with code 0 after Close"


def test_benchmark_validate_and_align_check(program, x_server, tmp_path):
    out = make_folder(tmp_path / "out")
    index = CANDIDATES.index("Max_ZRN_IA32_1_c")

    shot = program.benchmark(index)
    assert program.box_colour("MaxSpreadEdit", shot) not in (GREEN, YELLOW, RED), \
        "one benchmark line gave a spread colour"

    after_benchmark = out / "after-benchmark.txt"
    program.save_report(after_benchmark)
    lines = read_lines(wait_for_file(after_benchmark))
    assert len(lines) == 1, f"expected one benchmark line, got {lines}"
    line = BENCHMARK_LINE.match(lines[0])
    assert line and line.group("name") == CANDIDATES[index] \
        and line.group("digit") == CANDIDATE_DIGITS[index], \
        f"benchmark line {lines[0]!r} is not that of {CANDIDATES[index]}"

    # Validation keeps the window from taking input; a Save clicked while
    # it runs opens its dialog only once the verdict is in.
    program.click("Validate")
    program.wait_for_box_colour("ValidEdit", BLUE, timeout=30)
    after_validation = out / "after-validation.txt"
    program.click("SaveResults")
    dialog = program.new_window(timeout=300)
    assert program.box_colour("ValidEdit", near_left=True) == GREEN, \
        "the save dialog opened before the validation had finished"
    x_server.focus(dialog)
    x_server.key("ctrl+a")
    x_server.type_text(str(after_validation))
    x_server.key("Return")
    program.wait_window_gone(dialog)
    lines = read_lines(wait_for_file(after_validation))
    assert lines[1:] == [f"{CANDIDATES[index]}\tPassed"] and lines[0] == line.group(0), \
        f"report after validation: {lines}"

    program.click("AlignCheck")
    program.wait_for_box_colour("AlignCheckEdit", GREEN, timeout=30)
    after_check = out / "after-check.txt"
    program.save_report(after_check)
    lines = read_lines(wait_for_file(after_check))
    expected = [f"{name}\t{digit}" for name, digit in zip(CANDIDATES, CANDIDATE_DIGITS)]
    assert lines[2:] == expected, f"alignment-check lines: {lines[2:]}"
    assert program.close() == 0, "the program did not end with code 0 after Close"


def report_is_blank(program):
    left, top, width, height = CONTROLS["Report"]
    # Inside the frame, left of the scroll bar.
    return len(program.screenshot().colours(left + 4, top + 4, width - 30, height - 8)) == 1


def test_spreads_duplicate_digit_clear_and_overwrite(program, x_server, tmp_path, request):
    out = make_folder(tmp_path / "out")
    assert report_is_blank(program), "the report is not empty at start"
    # Copy a twice and copy b once: both spreads have a pair to show.
    copy_a, copy_b = CANDIDATES.index("Max_TQW_IA32_1_a"), CANDIDATES.index("Max_TQW_IA32_1_b")
    for index in (copy_a, copy_b, copy_a):
        shot = program.benchmark(index)
    screenshot = request.config.getoption("--screenshot")
    if screenshot:
        x_server.save_screenshot(program.window, screenshot)
    spread_colour = program.box_colour("MaxSpreadEdit", shot)

    # The two benchmark lines of copy a and the check's line of it carry
    # the same digit.
    program.click("AlignCheck")
    program.wait_for_box_colour("AlignCheckEdit", RED, timeout=30)
    report = out / "report.txt"
    program.save_report(report)
    lines = read_lines(wait_for_file(report))
    assert len(lines) == 27, f"expected 3 benchmark and 24 check lines, got {len(lines)}"
    benchmarks = [BENCHMARK_LINE.match(line) for line in lines[:3]]
    assert all(benchmarks), f"benchmark lines: {lines[:3]}"
    assert sorted((m.group("name"), m.group("digit")) for m in benchmarks) \
        == [(CANDIDATES[copy_a], "4"), (CANDIDATES[copy_a], "4"), (CANDIDATES[copy_b], "C")], \
        f"benchmark lines: {lines[:3]}"
    times = [int(m.group("ms")) for m in benchmarks]
    assert times == sorted(times), f"the report is not in order of time: {times}"
    same_copy = [int(m.group("ms")) for m in benchmarks if m.group("name") == CANDIDATES[copy_a]]
    assert spread_colour in (GREEN, YELLOW, RED) or same_copy[0] == same_copy[1], \
        f"Max spread shows no spread colour: {spread_colour}"
    before = report.read_bytes()

    program.click("Clear")
    wait_for(lambda: report_is_blank(program), 10, "the report to empty")
    assert program.box_colour("AlignCheckEdit") == RED, "Clear changed AlignCheckEdit"

    # Saving over the earlier file asks first; No keeps it whole.
    program.save_report(report, replace=False)
    assert report.read_bytes() == before, "declining the overwrite changed the file"
    program.save_report(report, replace=True)
    wait_for(lambda: os.path.getsize(report) == 0, 10, "the cleared report to be saved")
    assert program.close() == 0, "the program did not end with code 0 after Close"


def test_about_box(program, x_server):
    program.park_mouse()

    # What a click can change: the selection, the report, the side panel.
    def content(shot):
        side_panel = (608, 56, 121, 293)
        return [shot.region(*place) for place in
                (CONTROLS["FunctionSelection"], CONTROLS["Report"], side_panel)]
    before = content(program.stable_screenshot())
    program.click("About")
    about = program.new_window()
    name = x_server.window_name(about)
    assert name == "About", f"About box is named {name!r}"
    left, top, width, height = x_server.window_geometry(about)
    assert (width, height) == (227, 213), f"About box is {width}x{height}"
    assert abs(left - (SCREEN_WIDTH - width) // 2) <= 1 \
        and abs(top - (SCREEN_HEIGHT - height) // 2) <= 1, \
        f"About box is not centred on the screen: {left},{top}"
    # Modal: a click on the main window's Clear goes nowhere.
    program.click("Clear")
    assert about in x_server.visible_windows(".*", program.process.pid), \
        "About closed on a click outside"
    x_server.focus(about)
    x_server.key("Return")
    program.wait_window_gone(about)
    program.park_mouse()
    assert content(program.stable_screenshot()) == before, "the main window changed"
    # Close's access key ends the program too.
    x_server.focus(program.window)
    x_server.key("alt+c")
    code = program.wait(20, "Alt+C did not close the window")
    assert code == 0, f"the program ended with {code} after Alt+C"


def test_report_as_it_stands_under_an_error_box(program, x_server):
    """A Benchmark on a report that holds a validation line adds its line and
    then fails at the sort: the box that says so opens over a report that
    already shows the new line."""
    program.click("Validate")
    program.wait_for_box_colour("ValidEdit", GREEN, timeout=300)
    program.park_mouse()
    left, top, width, _ = CONTROLS["Report"]
    # The first two lines, inside the frame and left of the scroll bar.
    two_lines = (left + 4, top + 4, width - 30, 28)
    validated = program.stable_screenshot()
    program.click("Benchmark")
    box = program.new_window(timeout=120)
    assert x_server.window_name(box) != "About", "the About box opened instead of an error"
    program.park_mouse()
    under_box = program.stable_screenshot()
    assert under_box.region(*two_lines) != validated.region(*two_lines), \
        "the report under the error box does not show the benchmark's line"
    x_server.focus(box)
    x_server.key("Return")
    program.wait_window_gone(box)
    program.park_mouse()
    assert program.stable_screenshot().region(*two_lines) == under_box.region(*two_lines), \
        "the report changed once the error box was closed"
    assert program.close() == 0, "the program did not end with code 0 after Close"
