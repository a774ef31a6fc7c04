#!/usr/bin/env python3
"""Runs `kestle-bv -B --json=FILE` headless and checks the JSON document
against the log block the same run appended; and the wrong ways to write
the option. Usage: json_test.py PROGRAM CASE"""
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

PROGRAM = Path(sys.argv[1]).resolve()
CASE = sys.argv[2]
NAMES = [f"Max_{impl}_{copy}"
         for impl in ("RTL_IA32_1", "TQW_IA32_1", "ZRN_IA32_1", "TQW_Pas_1", "Ulk_IA32_1", "Ulk_Pas_1")
         for copy in "abcd"]

SLICE_KEYS = sorted(["bestSliceNsPerCall", "medianSliceNsPerCall", "interference", "ticksPerCall",
                     "ticksPerNanosecond"])
# Where the time-stamp counter ticks at a constant rate every run has slice figures.
INVARIANT_COUNTER = "nonstop_tsc" in Path("/proc/cpuinfo").read_text()


def run(folder, *arguments, timeout=900):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    env["XDG_RUNTIME_DIR"] = folder
    result = subprocess.run([str(PROGRAM), *arguments], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    return result.returncode, result.stderr.decode(errors="replace")


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def case_usage(folder):
    for arguments, message in [
            (["-B", "--json"], "--json=FILE writes the results of -B or -V to FILE: the file name is missing"),
            (["-V", "--json="], "--json=FILE writes the results of -B or -V to FILE: the file name is missing"),
            (["-C", "--json=run.json"],
             "--json=FILE writes the results of -B or -V to FILE, and neither was given")]:
        code, errors = run(folder, *arguments, timeout=60)
        expect(code == 2, f"{arguments}: exit {code}")
        expect(errors == f"kestle-bv: {message}\n", f"{arguments}: {errors}")
    expect(list(Path(folder).iterdir()) == [], "nothing ran and nothing was written")


def case_benchmark(folder):
    # An earlier document of that name is replaced whole.
    document = Path(folder, "results.json")
    document.write_text("old")
    code, errors = run(folder, "-B", "--line-offset=32", "--json=results.json")
    expect(code == 0, f"exit {code}: {errors}")
    [log] = Path(folder).glob("Kestle_*_Benchmark_*.txt")
    header1, header2, *lines = log.read_bytes().decode("latin-1").split("\r\n")[:-2]
    result = json.loads(document.read_text())
    expect(result["format"] == 1 and result["run"] == "benchmark", result)
    # The machine as the log block's header gives it, byte for byte.
    expect(f'"{result["program"]}" benchmark version {result["version"]} with compiler settings: '
           f'"{result["build"]}".' in header1, header1)
    expect(header1.startswith(f'[{result["date"]} {result["time"]}]'), header1)
    expect(header2 == f'OS: "{result["os"]}". CPU :"{result["cpu"]} / {result["features"]}".',
           header2)
    expect(result["placement"] == "line offset 32", result["placement"])
    candidates = result["candidates"]
    expect([c["name"] for c in candidates] == NAMES, "the 24 candidates in list order")
    logged = {line.split("\t")[0]: line.split("\t") for line in lines}
    for candidate in candidates:
        name, digit, milliseconds = logged[candidate["name"]]
        expect(candidate["milliseconds"] == int(milliseconds), candidate)
        expect([run["milliseconds"] for run in candidate["runs"]] == [int(milliseconds)], candidate)
        slices = candidate["runs"][0]["slices"]
        if INVARIANT_COUNTER:
            expect(sorted(slices) == SLICE_KEYS and slices["bestSliceNsPerCall"] > 0, slices)
            expect(slices["bestSliceNsPerCall"] <= slices["medianSliceNsPerCall"], slices)
        expect(candidate["address"][-1] == digit, f"{name}: {candidate['address']} and {digit}")
        expect(int(candidate["address"], 16) % 64 == candidate["offsetMod64"], candidate)
        expect(isinstance(candidate["crosses64ByteLine"], bool), candidate)
        # The block starts 32 bytes into a line: the first copy too.
        expect(candidate["name"] != NAMES[0] or candidate["offsetMod64"] == 32, candidate)
        expect(candidate["validation"] is None, candidate)
    expect(sorted(p.name for p in Path(folder).iterdir()) == sorted([log.name, "results.json"]),
           "the log and the document, nothing beside them")


def main():
    with tempfile.TemporaryDirectory(prefix="kestle-json-") as folder:
        globals()[f"case_{CASE}"](folder)
    print(f"{CASE}: passed")


if __name__ == "__main__":
    main()
