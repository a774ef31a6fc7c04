"""Runs `kestle-bv --duel=NAME,NAME` without a display: what cannot go with a
duel is refused before anything runs, and a duel runs the copies where
--line-offset places the block."""

import json
import re

import pytest

DUEL = "--duel=Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_b"
REFUSED = ("--duel=NAME,NAME runs on its own and writes no log: it cannot go with /B, /V, /C or "
           "--compare, and ")


@pytest.mark.parametrize("arguments, given", [
    ([DUEL, "-B"], '"-B" was given'),
    (["/v", DUEL, "--json=duel.json"], '"/v" was given'),
    (["/C", "-b", DUEL], '"/C" and "-b" were given'),
    ([DUEL, "--compare", "log.txt"], '"--compare" was given')])
def test_refused_beside(headless, work, arguments, given):
    code, output, errors = headless.run(work, *arguments, timeout=60)
    assert code == 2, f"{arguments}: exit {code}: {errors}"
    assert errors == f"kestle-bv: {REFUSED}{given}\n", f"{arguments}: {errors}"
    assert output == b""
    assert list(work.iterdir()) == [], "nothing ran and nothing was written"


@pytest.mark.parametrize("arguments, message", [
    ([DUEL, "--json=Kestle_1.8.1_Benchmark_Dothan_L32_Own.txt"],
     'Cannot write file "Kestle_1.8.1_Benchmark_Dothan_L32_Own.txt": its name is that of a log '
     'of this program, whose blocks the write would replace.'),
    (["--duel=Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_a"],
     '--duel=NAME,NAME takes the names of two candidates, not one twice: '
     '"Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_a" would time a candidate against itself'),
    ([DUEL, "--duel=Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_c"],
     '--duel=NAME,NAME takes the names of two candidates, and only one pair: '
     '"Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_b" and "Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_c" were given'),
    ([DUEL, "--json=a.json", "--json=b.json"],
     '--json=FILE writes the results of -B or -V to FILE, and only one FILE: "a.json" and '
     '"b.json" were given'),
    (["--line-offset=032", DUEL], '--line-offset takes 0, 16, 32 or 48, the candidate block\'s '
                                  'offset in a 64-byte line, not "032", written without leading '
                                  'zeros')])
def test_refused_before_it_runs(headless, work, arguments, message):
    # What cannot be asked is refused with one exit code, nothing runs and
    # nothing is written.
    code, output, errors = headless.run(work, *arguments, timeout=60)
    assert code == 2, f"{arguments}: exit {code}: {errors}"
    assert errors == f"kestle-bv: {message}\n", f"{arguments}: {errors}"
    assert output == b""
    assert list(work.iterdir()) == [], "nothing ran and nothing was written"


def test_unknown_name_with_or_without_candidates(headless, work):
    # With routines loaded or not, a name that is no candidate is a command
    # line that asks for what cannot be.
    (work / "mine.txt").write_text("MyMax: 39 D0 0F 4C C2 C3\n")
    for arguments in (["--duel=MyMax_e,Max_ZRN_IA32_1_b"],
                      ["--duel=MyMax_e,Max_ZRN_IA32_1_b", "--candidates=mine.txt"]):
        code, output, errors = headless.run(work, *arguments, timeout=60)
        assert code == 2, f"{arguments}: exit {code}: {errors}"
        assert errors.startswith('kestle-bv: --duel: there is no candidate "MyMax_e"; the '
                                 'candidates are Max_'), errors
        assert output == b""


def test_line_that_cannot_be_printed(headless, work):
    # On a full standard output the duel's line is lost, which is said; the
    # document still holds the result.
    code, _, errors = headless.run(work, DUEL, "--json=duel.json", timeout=90, full_output=True)
    assert code == 1, f"exit {code}: {errors}"
    assert errors.endswith('kestle-bv: Cannot write the duel\'s line to standard output. The '
                           'document "duel.json" holds its result.\n'), errors
    assert json.loads((work / "duel.json").read_text())["placement"] == "as linked"


def test_at_line_offset(headless, work):
    # The copies of the placed block run, the line and the document say where,
    # and no log is written.
    code, output, errors = headless.run(work, DUEL, "--line-offset=16", "--json=duel.json",
                                        timeout=90)
    assert code == 0, f"exit {code}: {errors}"
    # Standard error says where the duel stands at each second, nothing else.
    progress = errors.splitlines()
    for line in progress:
        assert re.fullmatch(r"\d+ blocks?, \d+\.\d of 30 s: (no interval yet|interval "
                            r"\d+\.\d\d% either side), target 0\.5%", line), errors
    assert len(progress) <= 30, errors
    [line] = output.decode().splitlines()
    assert re.fullmatch(
        r"Max_ZRN_IA32_1_a against Max_ZRN_IA32_1_b, block at line offset 16: time ratio of "
        r"best slices "
        r"\d\.\d{4} \(95% interval \d\.\d{4}-\d\.\d{4}\), \d+ rounds in \d+ blocks, \d+\.\d s: .+",
        line), line
    document = json.loads((work / "duel.json").read_text())
    assert document["placement"] == "line offset 16"
    assert document["text"] == line
    assert sorted(p.name for p in work.iterdir()) == ["duel.json"], "a log was written"


def test_loaded_copies(headless, work):
    # A loaded copy duels by its name; one that breaks the calling rule stops
    # the duel before it runs, and the program says why.
    (work / "mine.txt").write_text("MyMax: 39 D0 0F 4C C2 C3\nReturnsB: 89 D0 C3\n")
    code, output, errors = headless.run(work, "--duel=ReturnsB_a,Max_ZRN_IA32_1_b",
                                        "--candidates=mine.txt", timeout=60)
    assert code == 1, f"exit {code}: {errors}"
    assert errors.startswith("kestle-bv: --duel: ReturnsB_a breaks the calling rule: "), errors
    assert output == b""
    code, output, errors = headless.run(work, "--duel=MyMax_a,Max_ZRN_IA32_1_b",
                                        "--candidates=mine.txt", timeout=90)
    assert code == 0, f"exit {code}: {errors}"
    assert output.decode().startswith(
        "MyMax_a against Max_ZRN_IA32_1_b: time ratio of best slices "), output
    assert sorted(p.name for p in work.iterdir()) == ["mine.txt"], "a log was written"
