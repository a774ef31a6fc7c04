"""Runs `kestle-bv --compare FILE...` without a display and checks what it
prints, its exit code and that it leaves the logs as they were."""

import re

import pytest

EPYC_LOG = (
    b'[22 Dec 2026 07:12:12] Running "kestle-bv" benchmark version 1.8.1 with compiler settings: '
    b'"R- Q- O+".\r\n'
    b'OS: "Debian GNU/Linux 12 (bookworm)". CPU :"AMD EPYC (AuthenticAMD, type 0, family 0AF, '
    b'model 01, stepping 1), 2445.4 MHz, 15 CPU cores, 1 physical CPUs / AMD MMX SSE SSE2 SSE3".\r\n'
    b"Max_Ulk_IA32_1_b\tC\t853\r\nMax_ZRN_IA32_1_b\t0\t857\r\n\r\n"
    # A block cut short by a killed writer.
    b'[22 Dec 2026 08:00:00] Running "kestle-bv" benchmark version 1.8.1 with compiler settings: '
    b'"R- Q- O+".\r\n'
    b'OS: "Debian GNU/Linux 12 (bookworm)". CPU :"AMD EPYC (AuthenticAMD, type 0, family 0AF, '
    b'model 01, stepping 1), 2445.4 MHz, 15 CPU cores, 1 physical CPUs / AMD MMX SSE SSE2 SSE3".\r\n'
    b"Max_Ulk_IA32_1_b\tC\t1")
NORTHWOOD_LOG = (
    b'[22.12.2026 14:05:09] Running "kestle-bv" benchmark version 1.8.1 with compiler settings: '
    b'"R- Q- O+".\n'
    b'OS: "Linux 6.1". CPU :"Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, model 02, '
    b'stepping 9), 2793,4 MHz, 2 logical CPUs, 1 physical CPUs / Intel MMX SSE SSE2".\n'
    b"Max_Ulk_IA32_1_b\tC\t2000\nMax_ZRN_IA32_1_b\t0\t1714\n\n")

# The logs are of this version and build settings: as linked names the
# offset at which the linker put this build's block, which the link decides.
AS_LINKED = re.compile(r"as linked \(line offset (\d+) on this build\)")
EXPECTED_TABLE = (
    "| Candidate | AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), 15 CPU "
    "cores, 1 physical CPUs, 2445.4 MHz; version 1.8.1; {as_linked}; 2026-12-22 | Pentium 4 "
    "[Northwood] (GenuineIntel, type 0, family 00F, model 02, stepping 9), 2 logical CPUs, 1 "
    "physical CPUs, 2793.4 MHz; version 1.8.1; {as_linked}; 2026-12-22 |\n"
    "| --- | ---: | ---: |\n"
    "| Max_ZRN_IA32_1_b | 857 ms (1) | **1714 ms (1)** |\n"
    "| Max_Ulk_IA32_1_b | **853 ms (1)** | 2000 ms (1) |\n"
    # One block each: 853 ms against 857 ms tells no leader.
    "| Fastest implementation | too few runs: Max_Ulk_IA32_1, Max_ZRN_IA32_1 | too few runs: "
    "Max_ZRN_IA32_1, Max_Ulk_IA32_1 |\n")


@pytest.fixture
def compare(headless, work):
    """Runs the program in the folder of the two logs; returns its exit code
    and what it printed on its two streams."""
    def run(*arguments, closed_output=False):
        code, output, errors = headless.run(work, *arguments, timeout=60,
                                            closed_output=closed_output)
        return code, output.decode(), errors
    return run


def test_compare_prints_the_table_and_leaves_the_logs(compare, work):
    epyc = work / "Kestle_1.8.1_Benchmark_Epyc.txt"
    northwood = work / "Kestle_1.8.1_Benchmark_Northwood.txt"
    epyc.write_bytes(EPYC_LOG)
    northwood.write_bytes(NORTHWOOD_LOG)
    # Read only: the comparison never needs to write a log.
    epyc.chmod(0o444)
    before = {path: (path.read_bytes(), path.stat().st_mtime_ns) for path in (epyc, northwood)}

    code, out, err = compare("--compare", epyc.name, northwood.name)
    assert code == 0, f"exit {code}: {err}"
    as_linked = AS_LINKED.search(out)
    assert as_linked, f"table:\n{out}"
    assert out == EXPECTED_TABLE.format(as_linked=as_linked[0]), f"table:\n{out}"
    assert err == "2 logs read: 2 blocks; skipped: 1 truncated block.\n", f"errors: {err}"

    # Against a reference column, before or among the files, the verdicts.
    for arguments in (["--reference=2", "--compare", epyc.name, northwood.name],
                      ["--compare", epyc.name, "--reference=2", northwood.name]):
        code, out, err = compare(*arguments)
        assert code == 0, f"{arguments}: exit {code}: {err}"
        assert "2026-12-22 (reference) |\n" in out, out
        assert "| Max_ZRN_IA32_1_b | 0.50; too few runs: at least 5 of each needed | 1.00 |\n" \
            in out, out
    # A column the comparison does not have, or no column at all: exit code 2.
    code, out, err = compare("--reference=3", "--compare", epyc.name, northwood.name)
    assert (code, out) == (2, ""), f"exit {code}: {out}"
    assert err.endswith("--reference=3: the comparison has 2 columns, numbered from 1.\n"), err
    code, out, err = compare("--reference=0", "--compare", epyc.name)
    assert (code, out) == (2, ""), f"exit {code}: {out}"
    assert "--reference=N makes --compare give each cell against column N" in err, err

    # Switches after --compare are log names; -C before it deletes nothing.
    code, out, err = compare("-C", "--compare", "missing.txt", "-B", epyc.name)
    assert code == 0, f"exit {code}: {err}"
    assert err.startswith('Cannot read the log file "missing.txt": No such file or directory.\n'
                          'Cannot read the log file "-B": No such file or directory.\n'), err
    assert "| AMD EPYC" in out.splitlines()[0], out

    for arguments, message in [
            (["--compare", "missing.txt", "."],
             'Cannot read the log file "missing.txt": No such file or directory.\n'
             'Cannot read the log file ".": Is a directory.\n'
             "No log could be read: nothing to compare.\n"),
            (["--compare"], "--compare needs the log files to compare.\n")]:
        code, out, err = compare(*arguments)
        assert code == 1, f"{arguments}: exit {code}"
        assert out == "", f"{arguments}: nothing on standard output, got {out}"
        assert err == message, f"{arguments}: {err}"

    # Files that hold no block are named, and without any block there is
    # nothing to compare.
    image, empty = work / "shot.png", work / "empty.txt"
    image.write_bytes(b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR")
    empty.write_bytes(b"")
    code, out, err = compare("--compare", image.name, empty.name)
    assert code == 1 and out == "", f"exit {code}: {out}"
    assert err == 'No log block in "shot.png".\nNo log block in "empty.txt".\n' \
                  "No file held a log block: nothing to compare.\n", err
    image.unlink()
    empty.unlink()

    # A closed standard output takes no table: said, and exit code 1.
    code, _, err = compare("--compare", epyc.name, closed_output=True)
    assert code == 1, f"closed output: exit {code}"
    assert err == "Cannot write the comparison to standard output.\n", err

    after = {path: (path.read_bytes(), path.stat().st_mtime_ns) for path in (epyc, northwood)}
    assert after == before, "the logs are left as they were"
    assert sorted(p.name for p in work.iterdir()) == sorted([epyc.name, northwood.name]), \
        "nothing else is left in the folder"


def test_as_linked_and_the_same_offset_are_said_to_place_alike(compare, work):
    # As linked, this build's block lies at an offset of its own; where a
    # placement asks for that offset, the two place every copy alike.
    linked = work / "Kestle_1.8.1_Benchmark_Epyc.txt"
    linked.write_bytes(EPYC_LOG)
    code, out, _ = compare("--compare", linked.name)
    assert code == 0
    offset = AS_LINKED.search(out)[1]
    if offset not in ("0", "16", "32", "48"):
        pytest.skip(f"this build links its block at {offset}, which no placement asks for")
    (work / f"Kestle_1.8.1_Benchmark_Epyc_L{offset}.txt").write_bytes(EPYC_LOG)
    code, out, err = compare("--compare", linked.name, f"Kestle_1.8.1_Benchmark_Epyc_L{offset}.txt")
    assert code == 0, f"exit {code}: {err}"
    assert f"; line offset {offset}; " in out.splitlines()[0], out
    assert err == (f"2 logs read: 2 blocks; skipped: 2 truncated blocks. On this build the block "
                   f"as linked lies at line offset {offset}: as linked and line offset {offset} "
                   "place every copy alike.\n"), err
