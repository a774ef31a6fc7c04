"""The Insight window driven as a user drives it: opened from its tool button,
followed through a Benchmark, its chart and runs exported through the export
dialog and read back, and emptied by Clear.

Usage: insight_test.py PROGRAM [cases]
"""

import csv
import io
import os
import struct
import sys
import time

from harness import (CANDIDATES, Program, Session, check, read_lines, run_cases, select_cases,
                     wait_for, wait_for_file)

arguments = None

# Without a window manager the Insight window sits where it is put: right of
# the main window, so that neither covers the other's controls.
INSIGHT_PLACE = (840, 0)


def start(session):
    session.start_x_server()
    program = Program(session, arguments.program, cwd=session.folder("work"))
    program.wait_for_main_window()
    return program


def open_insight(program):
    program.click("Insight")
    window = program.new_window()
    check(program.session.window_name(window) == "Insight",
          f"the tool button opened {program.session.window_name(window)!r}")
    program.session.xdotool("windowmove", window, *INSIGHT_PLACE)
    wait_for(lambda: program.session.window_geometry(window)[:2] == INSIGHT_PLACE, 10,
             "the Insight window to move")
    return window


def export(program, window, access_key, path):
    """Presses an export button of the Insight window by its access key and
    saves under `path` through the dialog."""
    session = program.session
    session.xdotool("windowfocus", "--sync", window)
    session.key(f"alt+{access_key}")
    dialog = program.new_window(known=[window])
    session.xdotool("windowfocus", "--sync", dialog)
    # The dialog takes keys only once its file name box has the focus.
    time.sleep(0.3)
    session.key("ctrl+a")
    session.type_text(path)
    session.key("Return")
    program.wait_window_gone(dialog)
    return wait_for_file(path)


def read_runs(path):
    """The machine comment lines and the rows of an exported CSV file."""
    with open(path, newline="", encoding="utf-8") as stream:
        text = stream.read()
    check(text.endswith("\r\n"), f"{path} does not end with CR LF")
    comments = [line for line in text.split("\r\n") if line.startswith("#")]
    table = "\r\n".join(line for line in text.split("\r\n") if line and not line.startswith("#"))
    return comments, list(csv.DictReader(io.StringIO(table)))


def png_size(path):
    with open(path, "rb") as stream:
        head = stream.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG image")
    return struct.unpack(">II", head[16:24])


def test_tool_button_benchmark_exports_and_clear():
    with Session("e2e-insight") as session:
        program = start(session)
        out = session.folder("out")
        insight = open_insight(program)
        empty = session.screenshot(insight)

        index = CANDIDATES.index("Max_ZRN_IA32_1_c")
        program.select_candidate(index)
        before = program.screenshot()
        program.click("Benchmark")
        program.wait_for_region_change("Report", before, timeout=120)
        wait_for(lambda: session.screenshot(insight).pixels != empty.pixels, 30,
                 "the Insight window to show the benchmark")

        report = os.path.join(out, "report.txt")
        program.save_report(report, known=[insight])
        name, _digit, milliseconds = read_lines(wait_for_file(report))[0].split("\t")

        width, height = png_size(export(program, insight, "e", os.path.join(out, "chart.png")))
        check(width > 200 and height > 200, f"the chart image is {width} x {height}")
        with open(export(program, insight, "e", os.path.join(out, "chart.svg")),
                  encoding="utf-8") as svg:
            drawing = svg.read()
        check("<svg" in drawing and "ZRN_IA32_1" in drawing,
              "the SVG chart lacks its drawing or the implementations' names")

        comments, runs = read_runs(export(program, insight, "r", os.path.join(out, "runs.csv")))
        check(f"# program: {os.path.basename(arguments.program)}" in comments,
              f"the machine is not described: {comments}")
        check(any(line.startswith("# cpu: ") for line in comments), f"no processor: {comments}")
        check(len(runs) == 1, f"expected one run, got {runs}")
        run = runs[0]
        check(run["candidate"] == name == CANDIDATES[index] and run["copy"] == "c",
              f"the run is of {run['candidate']}, the report's line of {name}")
        check(run["milliseconds"] == milliseconds,
              f"{run['milliseconds']} ms exported, {milliseconds} ms reported")
        check(int(run["offset_mod_64"]) == int(run["address"], 16) % 64,
              f"offset {run['offset_mod_64']} does not follow address {run['address']}")
        check(run["best_slice_ns_per_call"] == "" or float(run["best_slice_ns_per_call"]) > 0,
              f"best slice {run['best_slice_ns_per_call']!r}")

        # Clear empties the Insight window with the report.
        program.click("Clear")
        _comments, runs = read_runs(export(program, insight, "r", os.path.join(out, "cleared.csv")))
        check(runs == [], f"runs left after Clear: {runs}")
        check(program.close() == 0, "the program did not end with code 0 after Close")


def main():
    global arguments
    arguments, cases = select_cases([test_tool_button_benchmark_exports_and_clear])
    return run_cases(cases)


if __name__ == "__main__":
    sys.exit(main())
