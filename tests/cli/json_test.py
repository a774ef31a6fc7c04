#!/usr/bin/env python3
"""Runs `kestle-bv -B --json=FILE` headless and checks the JSON document
against the log block the same run appended; and the wrong ways to write
the option. Usage: json_test.py PROGRAM CASE"""
import json
import os
import resource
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


def case_refused_targets(folder):
    # A document that could not be written is found before anything runs, the
    # deletion of the logs included; nothing that is not the user's own
    # regular file is replaced, nor one of the logs.
    help_text = subprocess.run([str(PROGRAM), "--help"], capture_output=True,
                                        text=True).stdout
    log, validation_log = [line.strip() for line in help_text.splitlines()
                           if line.startswith("  Kestle_")]
    Path(folder, log).write_bytes(b"history\r\n")
    Path(folder, "folder").mkdir()
    read_only = Path(folder, "read-only.json")
    read_only.write_text("kept")
    read_only.chmod(0o444)
    os.mkfifo(Path(folder, "fifo"))
    os.symlink("/dev/full", Path(folder, "full"))
    os.symlink(log, Path(folder, "link-to-log"))
    long_name = "J" * 256
    before = sorted(p.name for p in Path(folder).iterdir())
    for target, message in [
            ("gone/run.json", 'Cannot write file "gone/run.json": No such file or directory.'),
            ("folder", 'Cannot write file "folder": Is a directory.'),
            ("read-only.json", 'Cannot write file "read-only.json": Permission denied.'),
            ("fifo", 'Cannot write file "fifo": it is not a regular file.'),
            ("full", 'Cannot write file "full": it is not a regular file.'),
            (long_name, f'Cannot write file "{long_name}": File name too long.'),
            (log, f'Cannot write file "{log}": it is the log file "{log}", whose blocks the '
                  'document would replace.'),
            ("link-to-log", f'Cannot write file "link-to-log": it is the log file "{log}", '
                            'whose blocks the document would replace.'),
            (validation_log, f'Cannot write file "{validation_log}": it is the log file '
                             f'"{validation_log}", whose blocks the document would replace.')]:
        code, errors = run(folder, "/C", "-B", f"--json={target}", timeout=60)
        expect(code == 1, f"{target}: exit {code}: {errors}")
        expect(errors == message + "\n", f"{target}: {errors}")
        expect(sorted(p.name for p in Path(folder).iterdir()) == before, f"{target}: changed")
    expect(Path(folder, log).read_bytes() == b"history\r\n", "the log was kept")
    expect(read_only.read_text() == "kept", "the read-only file was kept")


def case_log_refused(folder):
    # The log cannot grow past the file-size limit and standard output is
    # closed: the block is lost to both, which is said, and the document,
    # smaller than the limit, still holds the results.
    help_text = subprocess.run([str(PROGRAM), "--help"], capture_output=True, text=True).stdout
    log = Path(folder, next(line.strip() for line in help_text.splitlines()
                            if line.startswith("  Kestle_")))
    old = b"an earlier block\r\n" * 6000
    log.write_bytes(old)

    def limit_and_close_output():
        resource.setrlimit(resource.RLIMIT_FSIZE, (len(old) + 100, resource.RLIM_INFINITY))
        os.close(1)
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    env["XDG_RUNTIME_DIR"] = folder
    result = subprocess.run([str(PROGRAM), "-B", "--json=run.json"], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=900,
                            preexec_fn=limit_and_close_output)
    errors = result.stderr.decode(errors="replace")
    expect(result.returncode == 1, f"exit {result.returncode}: {errors}")
    expect(f'Cannot write the log file "{log.name}": File too large. The block could not go to '
           'standard output either.' in errors, errors)
    expect(log.read_bytes() == old, "the old log changed")
    document = json.loads(Path(folder, "run.json").read_text())
    expect([c["name"] for c in document["candidates"]] == NAMES, "the 24 candidates")
    expect(all(len(c["runs"]) == 1 for c in document["candidates"]), "a run of each")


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
