"""Checks the JSON document of `kestle-bv -B --json=FILE` against the log
block the same run appended, the program's own batch run once for them (the
fixture real_batch); and the wrong ways to write the option."""

import json
import os
from pathlib import Path

import pytest

from common import CANDIDATES

SLICE_KEYS = ["bestSliceNsPerCall", "medianSliceNsPerCall", "interference", "ticksPerCall",
              "ticksPerNanosecond", "bestSliceCyclesPerCall", "coreClockGHz"]
# Null where the kernel gives no performance counters.
COUNTER_KEYS = ["countedCyclesPerCall", "instructionsPerCall", "branchMissesPerCall"]
RUN_KEYS = sorted(["milliseconds", "address", *SLICE_KEYS, *COUNTER_KEYS, "loadAverageAtStart"])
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


# Two lines of a block of this program, as a log under a name of the user's holds them.
BLOCK = (b'[22.12.2026 00:00:01] Running "kestle-bv" benchmark version 1.8.1 with compiler '
         b'settings: "O2 i686".\r\nOS: "Linux 6.1". CPU :"AMD EPYC / MMX SSE SSE2".\r\n\r\n')


def test_refused_targets(headless, work):
    # A document that could not be written is found before anything runs, the
    # deletion of the logs included; nothing that is not the user's own
    # regular file is replaced, nor any log of this program: a command line
    # that names one asks for what cannot be.
    log, validation_log = headless.log_names(work)
    (work / log).write_bytes(b"history\r\n")
    (work / "folder").mkdir()
    read_only = work / "read-only.json"
    read_only.write_text("kept")
    read_only.chmod(0o444)
    os.mkfifo(work / "fifo")
    os.symlink("/dev/full", work / "full")
    os.symlink(log, work / "link-to-log")
    (work / "renamed.txt").write_bytes(BLOCK)
    long_name = "J" * 256
    stem = log[:-len(".txt")]
    other_logs = [f"{stem}_L32.txt", f"{stem}_L16.txt",
                  validation_log.replace(".txt", "_L32.txt"), f"{stem}_L32_Own.txt",
                  "Kestle_0.9.0_Benchmark_Dothan.txt"]
    before = sorted(p.name for p in work.iterdir())
    for target, message, expected_code in [
            ("gone/run.json", 'Cannot write file "gone/run.json": No such file or directory.', 1),
            ("folder", 'Cannot write file "folder": Is a directory.', 1),
            ("read-only.json", 'Cannot write file "read-only.json": Permission denied.', 1),
            ("fifo", 'Cannot write file "fifo": it is not a regular file.', 1),
            ("full", 'Cannot write file "full": it is not a regular file.', 1),
            (long_name, f'Cannot write file "{long_name}": File name too long.', 1),
            (log, f'Cannot write file "{log}": it is the log file "{log}", whose blocks the '
                  'document would replace.', 2),
            ("link-to-log", f'Cannot write file "link-to-log": it is the log file "{log}", '
                            'whose blocks the document would replace.', 2),
            (validation_log, f'Cannot write file "{validation_log}": it is the log file '
                             f'"{validation_log}", whose blocks the document would replace.', 2),
            ("renamed.txt", 'Cannot write file "renamed.txt": it holds the blocks of a log of '
                            'this program, which the write would replace.', 2),
            *[(name, f'Cannot write file "{name}": its name is that of a log of this program, '
                     'whose blocks the write would replace.', 2) for name in other_logs]]:
        code, _, errors = headless.run(work, "/C", "-B", f"--json={target}", timeout=60)
        assert code == expected_code, f"{target}: exit {code}: {errors}"
        assert errors == message + "\n", f"{target}: {errors}"
        assert sorted(p.name for p in work.iterdir()) == before, f"{target}: changed"
    assert (work / log).read_bytes() == b"history\r\n", "the log was kept"
    assert read_only.read_text() == "kept", "the read-only file was kept"
    assert (work / "renamed.txt").read_bytes() == BLOCK, "the renamed log was kept"


def test_folder_that_takes_no_new_file(headless, work):
    # Only a new file renamed over the earlier one keeps it whole should the
    # write fail: where the folder takes none, the document is refused before
    # anything runs, and the file in it is left as it was.
    locked = work / "locked"
    locked.mkdir()
    (locked / "run.json").write_text("the earlier document")
    locked.chmod(0o555)
    try:
        code, _, errors = headless.run(work, "-B", "--json=locked/run.json", timeout=60)
    finally:
        locked.chmod(0o755)
    assert code == 1, f"exit {code}: {errors}"
    assert errors == ('Cannot write file "locked/run.json": its folder takes no new file '
                      '(Permission denied), and the file is only replaced by a new one, so that a '
                      'failed write cannot lose it.\n'), errors
    assert (locked / "run.json").read_text() == "the earlier document"
    assert sorted(p.name for p in work.iterdir()) == ["locked"], "nothing ran"


def test_log_refused(headless, work):
    # The log cannot grow past the file-size limit and standard output is
    # closed: the block is lost to both, which is said, and the document,
    # smaller than the limit, still holds the results.
    log = work / headless.log_names(work)[0]
    old = b"an earlier block\r\n" * 6000
    log.write_bytes(old)
    code, _, errors = headless.run(work, "-B", "--json=run.json", file_size=len(old) + 100,
                                   closed_output=True)
    assert code == 1, f"exit {code}: {errors}"
    assert f'Cannot write the log file "{log.name}": File too large. The block could not go to ' \
           'standard output either.' in errors, errors
    assert log.read_bytes() == old, "the old log changed"
    document = json.loads((work / "run.json").read_text())
    assert [c["name"] for c in document["candidates"]] == CANDIDATES, "the 24 candidates"
    assert all(len(c["runs"]) == 1 for c in document["candidates"]), "a run of each"


class TestRealBatch:
    """The program's own Benchmark All at line offset 32 with its document,
    run once by cli_real_batch (real_batch_test.py) over an earlier document
    of that name: the checks of what it left."""

    @pytest.fixture
    def batch(self, real_batch):
        log_names = list(real_batch.work.glob("Kestle_*_Benchmark_*.txt"))
        assert real_batch.code == 0, f"exit {real_batch.code}: {real_batch.errors}"
        assert len(log_names) == 1, log_names
        header1, header2, *lines = \
            log_names[0].read_bytes().decode("latin-1").split("\r\n")[:-2]
        document = json.loads((real_batch.work / "results.json").read_text())
        return real_batch, log_names[0], header1, header2, lines, document

    def test_the_document_replaces_the_earlier_one_beside_the_log(self, batch):
        real_batch, log, _, _, _, result = batch
        assert result["format"] == 2 and result["run"] == "benchmark", result
        assert sorted(p.name for p in real_batch.work.iterdir()) == \
            sorted([log.name, "results.json"]), "the log and the document, nothing beside them"

    def test_the_machine_and_the_lines_are_the_logs(self, batch):
        _, _, header1, header2, lines, result = batch
        # The machine as the log block's header gives it, byte for byte.
        assert f'"{result["program"]}" benchmark version {result["version"]} with compiler ' \
               f'settings: "{result["build"]}".' in header1, header1
        assert header1.startswith(f'[{result["date"]} {result["time"]}]'), header1
        assert header2 == \
            f'OS: "{result["os"]}". CPU :"{result["cpu"]} / {result["features"]}".', header2
        assert result["placement"] == "line offset 32", result["placement"]
        candidates = result["candidates"]
        assert [c["name"] for c in candidates] == CANDIDATES, "the 24 candidates in list order"
        logged = {line.split("\t")[0]: line.split("\t") for line in lines}
        for candidate in candidates:
            name, digit, milliseconds = logged[candidate["name"]]
            assert candidate["milliseconds"] == int(milliseconds), candidate
            assert [run["milliseconds"] for run in candidate["runs"]] == [int(milliseconds)], \
                candidate
            assert candidate["address"][-1] == digit, \
                f"{name}: {candidate['address']} and {digit}"

    def test_each_run_carries_the_figures_of_the_hardware(self, batch):
        candidates = batch[-1]["candidates"]
        for candidate in candidates:
            figures = candidate["runs"][0]
            assert sorted(figures) == RUN_KEYS, figures
            if INVARIANT_COUNTER:
                assert all(figures[key] is not None for key in SLICE_KEYS), figures
                assert 0 < figures["bestSliceNsPerCall"] <= figures["medianSliceNsPerCall"], \
                    figures
                # A core clock any processor of the target family runs at; a
                # call takes at least a cycle.
                assert 0.3 < figures["coreClockGHz"] < 10, figures
                assert figures["bestSliceCyclesPerCall"] >= 1, figures
            assert int(candidate["address"], 16) % 64 == candidate["offsetMod64"], candidate
            assert isinstance(candidate["crosses64ByteLine"], bool), candidate
            # The block starts 32 bytes into a line: the first copy too.
            assert candidate["name"] != CANDIDATES[0] or candidate["offsetMod64"] == 32, candidate
            assert candidate["validation"] is None, candidate

    def test_a_refusal_of_the_counters_is_said_once(self, batch):
        # A refusal of the counters is said once on standard error, in the
        # program's own form, and then no run has counts; without a PMU, as in
        # these virtual machines, the kernel refuses them.
        real_batch, candidates = batch[0], batch[-1]["candidates"]
        errors = real_batch.errors
        refusals = [line for line in errors.splitlines() if "No performance counters" in line]
        assert len(refusals) <= 1, errors
        if refusals:
            assert all(run["countedCyclesPerCall"] is None
                       for c in candidates for run in c["runs"])
        if not Path("/sys/bus/event_source/devices/cpu").exists():
            assert refusals == ["kestle-bv: No performance counters: the kernel offers no "
                                "hardware performance counters here, as in most virtual "
                                "machines; cycles come from the calibration slices alone."], \
                errors
