"""Runs `kestle-bv --sweep` on the test build without a display: what cannot
go with a sweep is refused before anything runs, and a sweep prints its
table and crossings, writes its document and no log."""

import json

import pytest

REFUSED = ("--sweep runs on its own and writes no log: it cannot go with /B, /V, /C, --compare, "
           "--duel or --code, and ")
DATA_SETS = ["0%", "1%", "5%", "10%", "25%", "50%", "100%", "equal", "period 16"]
IMPLEMENTATIONS = [("Max_RTL_IA32_1", "branching"), ("Max_TQW_IA32_1", "branching"),
                   ("Max_ZRN_IA32_1", "branch-free"), ("Max_TQW_Pas_1", "branching"),
                   ("Max_Ulk_IA32_1", "branch-free"), ("Max_Ulk_Pas_1", "branch-free")]


@pytest.mark.parametrize("arguments, given", [
    (["--sweep", "-B"], '"-B" was given'),
    (["/v", "--sweep", "--json=sweep.json"], '"/v" was given'),
    (["/C", "--sweep"], '"/C" was given'),
    (["--sweep", "--duel=Max_ZRN_IA32_1_a,Max_ZRN_IA32_1_b"], '"--duel" was given'),
    (["--code", "--sweep"], '"--code" was given'),
    (["--sweep", "--compare", "log.txt"], '"--compare" was given')])
def test_refused_beside(headless, work, arguments, given):
    code, output, errors = headless.run(work, *arguments, timeout=60)
    assert code == 2, f"{arguments}: exit {code}: {errors}"
    assert errors == f"kestle-bv: {REFUSED}{given}\n", f"{arguments}: {errors}"
    assert output == b""
    assert list(work.iterdir()) == [], "nothing ran and nothing was written"


def test_log_refused_as_its_document(headless, work):
    code, output, errors = headless.run(
        work, "--sweep", "--json=Kestle_1.8.1_Benchmark_Dothan_L32.txt", timeout=60)
    assert code == 2, errors
    assert errors == ('kestle-bv: Cannot write file "Kestle_1.8.1_Benchmark_Dothan_L32.txt": its '
                      'name is that of a log of this program, whose blocks the write would '
                      'replace.\n')
    assert output == b"" and list(work.iterdir()) == []


def test_sweep_with_a_loaded_routine(headless, work):
    (work / "mine.txt").write_text("MyMax: 39 D0 0F 4C C2 C3\n")
    code, output, errors = headless.run(work, "--sweep", "--line-offset=16",
                                        "--candidates=mine.txt", "--json=sweep.json",
                                        timeout=300)
    assert code == 0, errors
    assert sorted(path.name for path in work.iterdir()) == ["mine.txt", "sweep.json"], \
        "no log of the Benchmark or Validation"
    assert [line for line in errors.splitlines()] == [
        f"sweep: {done} of 9 data sets in " + line.split(" in ")[1]
        for done, line in zip(range(1, 9), errors.splitlines())]

    document = json.loads((work / "sweep.json").read_text())
    assert document["format"] == "kestle-bv sweep" and document["version"] == 1
    assert document["placement"] == "line offset 16"
    assert [s["name"] for s in document["dataSets"]] == DATA_SETS
    assert [(c["name"], c["shape"]) for c in document["candidates"]] == \
        IMPLEMENTATIONS + [("MyMax", "loaded")]
    for candidate in document["candidates"]:
        assert len(candidate["points"]) == 9
        for point in candidate["points"]:
            assert point["runs"] == document["rounds"] and point["cycles"] > 0
            assert point["lower"] <= point["cycles"] <= point["upper"]
    # Three branching against three branch-free, at least one sentence each.
    pairs = {(c["branching"], c["branchFree"]) for c in document["crossings"]}
    assert len(pairs) == 9 and all("MyMax" not in pair for pair in pairs)

    table = output.decode().splitlines()
    assert table[0] == "Best-slice core cycles per call, median of runs (95% interval):"
    assert table[1].split() == ["Data"] + [name for name, _ in IMPLEMENTATIONS] + ["MyMax"]
    assert [line.split()[0] for line in table[2:11]] == [s.split()[0] for s in DATA_SETS]
    assert table[11:] == [c["text"] for c in document["crossings"]]
