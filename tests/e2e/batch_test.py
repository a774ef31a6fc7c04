"""The four batch buttons, clicked as a user clicks them. Each test runs for
minutes, so CTest runs them as separate tests."""

import os
import re
import subprocess
import time

import pytest

import xclient
from common import CANDIDATES, make_folder, read_lines, wait_for, wait_for_file
from main_window import CONTROLS

BENCHMARK_LINE = re.compile(r"(Max_\w+_[a-d])\t[0-9A-F]\t(\d+)")


@pytest.fixture
def program(launch, work):
    program = launch(cwd=work)
    program.wait_for_main_window()
    return program


def report_after(program, button=None, key=None, timeout=600):
    """Starts a batch with a click on its button (or a key) and, right behind
    it, clicks Save Results: the dialog opens once the batch is done, since
    the window takes no input meanwhile."""
    if button:
        program.click(button)
    else:
        program.x.key(key)
    saved = make_folder(program.x.folder / "out") / f"after-{button or key}.txt"
    program.save_report(saved, timeout=timeout)
    return read_lines(wait_for_file(saved))


def benchmark_times(lines):
    matches = [BENCHMARK_LINE.fullmatch(line) for line in lines]
    assert all(matches), f"not all lines are benchmark lines: {lines[:3]}..."
    return [(match.group(1), int(match.group(2))) for match in matches]


def single_log(work, kind):
    logs = wait_for(lambda: [name for name in os.listdir(work) if f"_{kind}_" in name], 60,
                    f"the {kind.lower()} log")
    assert len(logs) == 1 and re.fullmatch(rf"Kestle_1\.8\.1_{kind}_.+\.txt", logs[0]), \
        f"expected one {kind.lower()} log in the current folder, found {os.listdir(work)}"
    return read_lines(work / logs[0])


def benchmark_log_written(work):
    return any("_Benchmark_" in name for name in os.listdir(work))


def test_benchmark_all_by_keyboard_then_spread_test(program, x_server, work):
    # The keyboard focus starts on Benchmark All: Space presses it.
    x_server.focus(program.window)
    report = benchmark_times(report_after(program, key="space", timeout=600))
    assert sorted(name for name, _ in report) == sorted(CANDIDATES), \
        "Benchmark All did not benchmark every candidate once"
    log = single_log(work, "Benchmark")
    assert len(log) == 2 + 24 + 1 and log[-1] == "", \
        f"the benchmark log is not one block: {len(log)} lines"
    assert benchmark_times(log[2:-1]) == report, "the log's lines are not the report's"

    program.click("Clear")
    index = CANDIDATES.index("Max_Ulk_IA32_1_b")
    program.select_candidate(index)
    lines = benchmark_times(report_after(program, "SpreadTest", timeout=600))
    assert len(lines) == 21 and {name for name, _ in lines} == {CANDIDATES[index]}, \
        f"Spread Test left {len(lines)} lines of {sorted({name for name, _ in lines})}"
    assert [ms for _, ms in lines] == sorted(ms for _, ms in lines), "not in order of time"
    assert program.close() == 0, "the program did not end with code 0 after Close"


def test_validate_all(program, work):
    report = report_after(program, "ValidateAll", timeout=1800)
    assert report == [f"{name}\tPassed" for name in CANDIDATES], \
        f"Validate All left {report[:2]}... ({len(report)} lines)"
    log = single_log(work, "Validation")
    assert re.fullmatch(r'\[.+\] Running "kestle-bv" validation version 1\.8\.1 .+', log[0]), \
        f"header: {log[0]!r}"
    assert log[2:] == report + [""], "the validation log is not the report's block"
    assert program.close() == 0, "the program did not end with code 0 after Close"


def test_bench_test(program, work):
    lines = benchmark_times(report_after(program, "BenchTest", timeout=1800))
    counts = {name: sum(1 for n, _ in lines if n == name) for name in CANDIDATES}
    # Six per candidate, and the extra run of each cycle on candidates 0, 1, 2.
    assert len(lines) == 147 and counts == {name: 7 if i < 3 else 6
                                            for i, name in enumerate(CANDIDATES)}, \
        f"Bench Test left {len(lines)} lines: {counts}"
    assert os.listdir(work) == [], f"Bench Test wrote {os.listdir(work)}"
    assert program.close() == 0, "the program did not end with code 0 after Close"


def cover_and_uncover(x_server, children, program, region):
    """Maps a magenta window over a region of the main window, then takes it
    away again, as another program's window does that is moved over it."""
    left, top, width, height = region
    x, y = program.screen_point(left, top)
    cover = children.spawn(["display", "-title", "kestle-cover", "-geometry",
                            f"{width}x{height}+{x}+{y}", "-size", f"{width}x{height}",
                            "xc:magenta"],
                           env=x_server.env(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    wait_for(lambda: x_server.visible_windows("^kestle-cover$"), 30, "the covering window")
    wait_for(lambda: x_server.screenshot().colours(x + 2, y + 2, width - 4, height - 4)
             == {(255, 0, 255)}, 10, "the covering window to be drawn")
    children.stop(cover)


def test_benchmark_all_repaints_answers_and_closes_after_its_log(program, x_server, children,
                                                                 work):
    """While Benchmark All runs, the window repaints what another window
    uncovered and answers the desktop's ping; a close request meanwhile waits
    like a click: the run ends and writes its log, then the window closes."""
    program.park_mouse()
    # The alignment check's box and button do not change during the run.
    still = (CONTROLS["AlignCheckEdit"][0], CONTROLS["AlignCheckEdit"][1], 121, 57)
    before = program.stable_screenshot()
    program.click("BenchmarkAll")
    program.park_mouse()
    program.wait_for_region_change("Report", before, timeout=60)

    # The window answers between two candidates' timed runs, which take as
    # long as the machine's load makes them: what shows that it answers
    # during the run is that its log, written at the end, is not there yet.
    assert xclient.answers_ping(x_server.display, program.window, 300), \
        "the window did not answer a ping"
    assert not benchmark_log_written(work), "the window answered the ping only after the run"
    cover_and_uncover(x_server, children, program, still)
    wait_for(lambda: program.screenshot().region(*still) == before.region(*still), 300,
             "the uncovered part of the window to be repainted")
    assert not benchmark_log_written(work), "the window was repainted only after the run"

    xclient.request_close(x_server.display, program.window)
    time.sleep(1)
    assert program.process.poll() is None \
        and program.window in x_server.visible_windows(".*", program.process.pid), \
        "the window closed under the running batch"
    code = program.wait(600, "the window did not close after the batch")
    assert code == 0, f"the program ended with code {code}: {program.output()}"
    log = single_log(work, "Benchmark")
    assert len(log) == 2 + 24 + 1 and log[-1] == "", \
        f"the benchmark log is not one whole block: {len(log)} lines"
