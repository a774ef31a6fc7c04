"""Runs `kestle-bv -B --json=FILE` headless and checks the JSON document
against the log block the same run appended; and the wrong ways to write
the option."""

import json
from pathlib import Path

import pytest

from common import CANDIDATES

SLICE_KEYS = sorted(["bestSliceNsPerCall", "medianSliceNsPerCall", "interference", "ticksPerCall",
                     "ticksPerNanosecond"])
# Where the time-stamp counter ticks at a constant rate every run has slice figures.
INVARIANT_COUNTER = "nonstop_tsc" in Path("/proc/cpuinfo").read_text()


@pytest.mark.parametrize("arguments, message", [
    (["-B", "--json"], "--json=FILE writes the results of -B or -V to FILE: the file name is missing"),
    (["-V", "--json="], "--json=FILE writes the results of -B or -V to FILE: the file name is missing"),
    (["-C", "--json=run.json"],
     "--json=FILE writes the results of -B or -V to FILE, and neither was given")])
def test_usage(headless, work, arguments, message):
    code, _, errors = headless.run(work, *arguments, timeout=60)
    assert code == 2, f"{arguments}: exit {code}"
    assert errors == f"kestle-bv: {message}\n", f"{arguments}: {errors}"
    assert list(work.iterdir()) == [], "nothing ran and nothing was written"


def test_benchmark(headless, work):
    # An earlier document of that name is replaced whole.
    document = work / "results.json"
    document.write_text("old")
    code, _, errors = headless.run(work, "-B", "--line-offset=32", "--json=results.json")
    assert code == 0, f"exit {code}: {errors}"
    [log] = work.glob("Kestle_*_Benchmark_*.txt")
    header1, header2, *lines = log.read_bytes().decode("latin-1").split("\r\n")[:-2]
    result = json.loads(document.read_text())
    assert result["format"] == 1 and result["run"] == "benchmark", result
    # The machine as the log block's header gives it, byte for byte.
    assert f'"{result["program"]}" benchmark version {result["version"]} with compiler settings: ' \
           f'"{result["build"]}".' in header1, header1
    assert header1.startswith(f'[{result["date"]} {result["time"]}]'), header1
    assert header2 == f'OS: "{result["os"]}". CPU :"{result["cpu"]} / {result["features"]}".', \
        header2
    assert result["placement"] == "line offset 32", result["placement"]
    candidates = result["candidates"]
    assert [c["name"] for c in candidates] == CANDIDATES, "the 24 candidates in list order"
    logged = {line.split("\t")[0]: line.split("\t") for line in lines}
    for candidate in candidates:
        name, digit, milliseconds = logged[candidate["name"]]
        assert candidate["milliseconds"] == int(milliseconds), candidate
        assert [run["milliseconds"] for run in candidate["runs"]] == [int(milliseconds)], candidate
        slices = candidate["runs"][0]["slices"]
        if INVARIANT_COUNTER:
            assert sorted(slices) == SLICE_KEYS and slices["bestSliceNsPerCall"] > 0, slices
            assert slices["bestSliceNsPerCall"] <= slices["medianSliceNsPerCall"], slices
        assert candidate["address"][-1] == digit, f"{name}: {candidate['address']} and {digit}"
        assert int(candidate["address"], 16) % 64 == candidate["offsetMod64"], candidate
        assert isinstance(candidate["crosses64ByteLine"], bool), candidate
        # The block starts 32 bytes into a line: the first copy too.
        assert candidate["name"] != CANDIDATES[0] or candidate["offsetMod64"] == 32, candidate
        assert candidate["validation"] is None, candidate
    assert sorted(p.name for p in work.iterdir()) == sorted([log.name, "results.json"]), \
        "the log and the document, nothing beside them"
