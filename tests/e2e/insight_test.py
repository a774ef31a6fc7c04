"""The Insight window driven as a user drives it: opened from its tool button,
followed through a Benchmark, its chart and runs exported through the export
dialog and read back, and emptied by Clear."""

import csv
import io
import struct

import pytest

from common import CANDIDATES, make_folder, read_lines, wait_for, wait_for_file
from insight_window import choose_file, open_insight


@pytest.fixture
def program(launch, work):
    program = launch(cwd=work)
    program.wait_for_main_window()
    return program


def export(program, window, access_key, path):
    """Presses an export button of the Insight window by its access key and
    saves under `path` through the dialog."""
    choose_file(program, window, access_key, path)
    return wait_for_file(path)


def read_runs(path):
    """The machine comment lines and the rows of an exported CSV file."""
    with open(path, newline="", encoding="utf-8") as stream:
        text = stream.read()
    assert text.endswith("\r\n"), f"{path} does not end with CR LF"
    comments = [line for line in text.split("\r\n") if line.startswith("#")]
    table = "\r\n".join(line for line in text.split("\r\n") if line and not line.startswith("#"))
    return comments, list(csv.DictReader(io.StringIO(table)))


def png_size(path):
    with open(path, "rb") as stream:
        head = stream.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG image"
    return struct.unpack(">II", head[16:24])


def test_tool_button_benchmark_exports_and_clear(program, x_server, executable, tmp_path):
    out = make_folder(tmp_path / "out")
    insight = open_insight(program)
    empty = x_server.screenshot(insight)

    index = CANDIDATES.index("Max_ZRN_IA32_1_c")
    program.select_candidate(index)
    before = program.screenshot()
    program.click("Benchmark")
    program.wait_for_region_change("Report", before, timeout=120)
    wait_for(lambda: x_server.screenshot(insight).pixels != empty.pixels, 30,
             "the Insight window to show the benchmark")

    report = out / "report.txt"
    program.save_report(report, known=[insight])
    name, _digit, milliseconds = read_lines(wait_for_file(report))[0].split("\t")

    width, height = png_size(export(program, insight, "e", out / "chart.png"))
    assert width > 200 and height > 200, f"the chart image is {width} x {height}"
    drawing = export(program, insight, "e", out / "chart.svg").read_text(encoding="utf-8")
    assert "<svg" in drawing and "ZRN_IA32_1" in drawing, \
        "the SVG chart lacks its drawing or the implementations' names"

    comments, runs = read_runs(export(program, insight, "r", out / "runs.csv"))
    assert f"# program: {executable.name}" in comments, \
        f"the machine is not described: {comments}"
    assert any(line.startswith("# cpu: ") for line in comments), f"no processor: {comments}"
    assert len(runs) == 1, f"expected one run, got {runs}"
    run = runs[0]
    assert run["candidate"] == name == CANDIDATES[index] and run["copy"] == "c", \
        f"the run is of {run['candidate']}, the report's line of {name}"
    assert run["milliseconds"] == milliseconds, \
        f"{run['milliseconds']} ms exported, {milliseconds} ms reported"
    assert int(run["offset_mod_64"]) == int(run["address"], 16) % 64, \
        f"offset {run['offset_mod_64']} does not follow address {run['address']}"
    assert run["best_slice_ns_per_call"] == "" or float(run["best_slice_ns_per_call"]) > 0, \
        f"best slice {run['best_slice_ns_per_call']!r}"

    # Clear empties the Insight window with the report.
    program.click("Clear")
    _comments, runs = read_runs(export(program, insight, "r", out / "cleared.csv"))
    assert runs == [], f"runs left after Clear: {runs}"
    assert program.close() == 0, "the program did not end with code 0 after Close"
