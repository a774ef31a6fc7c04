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
        r"Max_ZRN_IA32_1_a against Max_ZRN_IA32_1_b, block at line offset 16: time ratio "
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
    assert output.decode().startswith("MyMax_a against Max_ZRN_IA32_1_b: time ratio "), output
    assert sorted(p.name for p in work.iterdir()) == ["mine.txt"], "a log was written"
