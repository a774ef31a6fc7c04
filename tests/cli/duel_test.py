"""Runs `kestle-bv --duel=NAME,NAME` without a display: what cannot go with a
duel is refused before anything runs."""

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
