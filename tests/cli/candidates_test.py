"""Routines of the user's own, loaded with --candidates: benchmarked
headless after the 24, into logs of their own. Their validation shares the
Validate All of cli_test.test_validate."""

import json
from pathlib import Path

import pytest

from common import CANDIDATES, crlf_lines
from own_routines import BROKEN_COPIES, COPIES, LISTING


def blocks(path):
    found, current = [], []
    for line in crlf_lines(path.read_bytes(), path.name):
        if line == "":
            found.append(current)
            current = []
        else:
            current.append(line)
    return found


def logs(folder, kind):
    """The log of the 24 and the log of the loaded copies."""
    found = sorted(Path(folder).glob(f"Kestle_*_{kind}_*.txt"))
    assert len(found) == 2, found
    own = [p for p in found if p.name.endswith("_Own.txt")]
    assert len(own) == 1, found
    return [p for p in found if p not in own][0], own[0]


def names(block):
    return [line.split("\t")[0] for line in block[2:]]


@pytest.mark.parametrize("command", ["-B", "--duel=MyMax_a,Max_ZRN_IA32_1_a", "--sweep", "--code"])
def test_a_file_that_loads_nothing_runs_nothing(headless, work, command):
    (work / "none.txt").write_text("Max_ZRN_IA32_1: c3\n")
    code, _, errors = headless.run(work, command, "--candidates=none.txt", timeout=60)
    assert code == 2, f"exit {code}: {errors}"
    assert errors == ('kestle-bv: No routine of file "none.txt" loads: Max_ZRN_IA32_1: a built-in '
                      "candidate has that name.\n"), errors
    assert [p.name for p in work.iterdir()] == ["none.txt"], "nothing ran"


def test_benchmark_with_json(headless, work):
    (work / "mine.txt").write_text(LISTING)
    code, _, errors = headless.run(work, "-B", "--candidates=mine.txt", "--json=out.json")
    assert code == 0, f"-B exit {code}: {errors}"
    assert "[1/8] MyMax_a: " in errors and "[8/8] WritesEbx_d: not benchmarked: it changed EBX" \
        in errors, errors
    log, own = logs(work, "Benchmark")
    [block] = blocks(log)
    assert sorted(names(block)) == sorted(CANDIDATES), "the 24 alone"
    [own_block] = blocks(own)
    assert sorted(names(own_block)) == COPIES, own_block
    result = json.loads((work / "out.json").read_text())
    assert [c["name"] for c in result["candidates"]] == CANDIDATES
    loaded = result["loaded"]
    assert [c["name"] for c in loaded] == COPIES + BROKEN_COPIES
    lines = {line.split("\t")[0]: line.split("\t") for line in own_block[2:]}
    for copy in loaded[:4]:
        assert (copy["file"], copy["routine"], copy["bytes"]) == ("mine.txt", "MyMax",
                                                                  "39d00f4cc2c3"), copy
        assert int(copy["address"], 16) % 16 == "abcd".index(copy["copy"]) * 4, copy
        assert int(copy["address"], 16) % 64 == copy["offsetMod64"], copy
        _, digit, milliseconds = lines[copy["name"]]
        assert copy["address"][-1] == digit, copy
        assert [run["milliseconds"] for run in copy["runs"]] == [int(milliseconds)], copy
        assert copy["failure"] is None, copy
    for copy in loaded[4:]:
        assert copy["runs"] == [] and copy["milliseconds"] is None, copy
    for copy in loaded[4:]:
        assert copy["failure"] == "it changed EBX", copy
    assert len([p for p in work.iterdir() if p.name.startswith("Kestle_")]) == 2, \
        "the log of the 24 and one of their own"


def test_validate_and_benchmark_from_source(headless, work):
    # A C routine and an assembly routine, compiled by the suite's compiler
    # as the program compiles them, validate and are benchmarked beside the 24.
    (work / "mymax.c").write_text(
        "__attribute__((regparm(2))) int MyMax(int a, int b) { return a > b ? a : b; }\n")
    (work / "asmmax.S").write_text(
        ".text\n.globl AsmMax\n.type AsmMax, @function\nAsmMax:\n"
        "cmp %eax, %edx\ncmovg %edx, %eax\nret\n.size AsmMax, . - AsmMax\n"
        ".section .note.GNU-stack, \"\", @progbits\n")
    sources = ["--candidates=mymax.c", "--candidates=asmmax.S"]
    expected = sorted(f"{name}_{copy}" for name in ("AsmMax", "MyMax") for copy in "abcd")
    for kind, switch in (("Validation", "-V"), ("Benchmark", "-B")):
        code, _, errors = headless.run(work, switch, *sources, timeout=600)
        assert code == 0, f"{switch} exit {code}: {errors}"
        _, own = logs(work, kind)
        [own_block] = blocks(own)
        assert sorted(names(own_block)) == expected, own_block
        if kind == "Validation":
            assert all(line.endswith("\tPassed") for line in own_block[2:]), own_block
    assert sorted(p.name for p in work.iterdir() if not p.name.startswith("Kestle_")) == [
        "asmmax.S", "mymax.c"], "the compiler left nothing beside the sources"
