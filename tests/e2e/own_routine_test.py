"""A Max routine of the user's own, compiled with the 32-bit compiler, loaded
in the Insight window through its file dialog and benchmarked there: its
copy's line reaches the report and its run the Insight records, and all its
copies in turn a log of their own."""

import pytest

from common import make_folder, read_lines, wait_for, wait_for_file
from insight_test import export, read_runs
from insight_window import choose_file, open_insight


@pytest.fixture
def routine_object(build_folder):
    """MyMax in C, built by the suite with the 32-bit compiler."""
    path = build_folder / "tests" / "candidates" / "routines" / "MaxInC.o"
    assert path.is_file(), f"{path} is not built"
    return path


def test_a_loaded_object_benchmarks_a_copy_in_the_insight_window(launch, work, x_server,
                                                                 routine_object, tmp_path):
    out = make_folder(tmp_path / "out")
    program = launch(cwd=work)
    program.wait_for_main_window()
    insight = open_insight(program)
    choose_file(program, insight, "l", routine_object)

    # The first loaded copy is the one chosen: MyMax_a.
    before = program.screenshot()
    x_server.focus(insight)
    x_server.key("alt+n")
    program.wait_for_region_change("Report", before, timeout=120)
    report = out / "report.txt"
    program.save_report(report, known=[insight])
    lines = read_lines(wait_for_file(report))
    assert len(lines) == 1, f"the report holds {lines}"
    name, digit, milliseconds = lines[0].split("\t")
    assert (name, digit) == ("MyMax_a", "0"), f"the report's line is {lines[0]!r}"
    assert int(milliseconds) > 0, f"the copy took {milliseconds} ms"

    _comments, runs = read_runs(export(program, insight, "r", out / "runs.csv"))
    assert [(run["candidate"], run["copy"]) for run in runs] == [("MyMax_a", "a")], \
        f"the runs are {runs}"
    assert runs[0]["milliseconds"] == milliseconds, \
        f"{runs[0]['milliseconds']} ms exported, {milliseconds} ms reported"
    assert int(runs[0]["address"], 16) % 16 == 0, f"copy a lies at {runs[0]['address']}"
    # Every copy in turn goes to a log of its own, never to the built-in one.
    x_server.focus(insight)
    x_server.key("alt+k")
    # The log is named as the built-in one, "_Own" before its suffix.
    own = wait_for(lambda: [path for path in work.glob("*Benchmark*_Own.txt")], 120,
                   "the loaded copies' log")
    log = wait_for_file(own[0]).read_text(encoding="utf-8")
    for copy in "abcd":
        assert f"MyMax_{copy}\t" in log, f"no line of MyMax_{copy} in the log: {log!r}"
    assert "Max_" not in log.replace("MyMax_", ""), f"a built-in's line in the log: {log!r}"
    assert list(work.iterdir()) == own, f"files written: {sorted(work.iterdir())}"
    assert program.close() == 0, "the program did not end with code 0 after Close"

