#!/usr/bin/env python3
"""Runs `kestle-bv --compare FILE...` without a display and checks what it
prints, its exit code and that it leaves the logs as they were.
Usage: compare_test.py PROGRAM"""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

PROGRAM = Path(sys.argv[1]).resolve()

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

EXPECTED_TABLE = (
    "| Candidate | AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), 15 CPU "
    "cores, 1 physical CPUs, 2445.4 MHz; version 1.8.1; as linked; 2026-12-22 | Pentium 4 "
    "[Northwood] (GenuineIntel, type 0, family 00F, model 02, stepping 9), 2 logical CPUs, 1 "
    "physical CPUs, 2793.4 MHz; version 1.8.1; as linked; 2026-12-22 |\n"
    "| --- | ---: | ---: |\n"
    "| Max_ZRN_IA32_1_b | 857 ms (1) | **1714 ms (1)** |\n"
    "| Max_Ulk_IA32_1_b | **853 ms (1)** | 2000 ms (1) |\n"
    "| Fastest implementation | Max_Ulk_IA32_1 | Max_ZRN_IA32_1 |\n")


def run(folder, *arguments):
    env = dict(os.environ)
    # No display at all: the comparison needs none.
    env.pop("DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("WAYLAND_DISPLAY", None)
    result = subprocess.run([str(PROGRAM), *arguments], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def main():
    with tempfile.TemporaryDirectory(prefix="kestle-compare-") as folder:
        epyc = Path(folder, "Kestle_1.8.1_Benchmark_Epyc.txt")
        northwood = Path(folder, "Kestle_1.8.1_Benchmark_Northwood.txt")
        epyc.write_bytes(EPYC_LOG)
        northwood.write_bytes(NORTHWOOD_LOG)
        # Read only: the comparison never needs to write a log.
        epyc.chmod(0o444)
        before = {path: (path.read_bytes(), path.stat().st_mtime_ns) for path in (epyc, northwood)}

        code, out, err = run(folder, "--compare", epyc.name, northwood.name)
        expect(code == 0, f"exit {code}: {err}")
        expect(out == EXPECTED_TABLE, f"table:\n{out}")
        expect(err == "2 logs read: 2 blocks; skipped: 1 truncated block.\n", f"errors: {err}")

        # Switches after --compare are log names; -C before it deletes nothing.
        code, out, err = run(folder, "-C", "--compare", "missing.txt", "-B", epyc.name)
        expect(code == 0, f"exit {code}: {err}")
        expect(err.startswith('Cannot read the log file "missing.txt": No such file or directory.\n'
                              'Cannot read the log file "-B": No such file or directory.\n'), err)
        expect("| AMD EPYC" in out.splitlines()[0], out)

        for arguments, message in [
                (["--compare", "missing.txt", "."],
                 'Cannot read the log file "missing.txt": No such file or directory.\n'
                 'Cannot read the log file ".": Is a directory.\n'
                 "No log could be read: nothing to compare.\n"),
                (["--compare"], "--compare needs the log files to compare.\n")]:
            code, out, err = run(folder, *arguments)
            expect(code == 1, f"{arguments}: exit {code}")
            expect(out == "", f"{arguments}: nothing on standard output, got {out}")
            expect(err == message, f"{arguments}: {err}")

        # Files that hold no block are named, and without any block there is
        # nothing to compare.
        image, empty = Path(folder, "shot.png"), Path(folder, "empty.txt")
        image.write_bytes(b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR")
        empty.write_bytes(b"")
        code, out, err = run(folder, "--compare", image.name, empty.name)
        expect(code == 1 and out == "", f"exit {code}: {out}")
        expect(err == 'No log block in "shot.png".\nNo log block in "empty.txt".\n'
                      "No file held a log block: nothing to compare.\n", err)
        image.unlink()
        empty.unlink()

        # A closed standard output takes no table: said, and exit code 1.
        result = subprocess.run([str(PROGRAM), "--compare", epyc.name], cwd=folder,
                                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60,
                                preexec_fn=lambda: os.close(1))
        expect(result.returncode == 1, f"closed output: exit {result.returncode}")
        expect(result.stderr == b"Cannot write the comparison to standard output.\n", result.stderr)

        after = {path: (path.read_bytes(), path.stat().st_mtime_ns) for path in (epyc, northwood)}
        expect(after == before, "the logs are left as they were")
        expect(sorted(p.name for p in Path(folder).iterdir()) == sorted([epyc.name, northwood.name]),
               "nothing else is left in the folder")
    print("compare: passed")


if __name__ == "__main__":
    main()
