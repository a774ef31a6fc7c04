"""The program's own Benchmark All, run once for the tests that check a real
batch (CTest's fixture real_batch): -B at line offset 32 with its JSON
document, over an earlier document of that name, in a folder of the build
that the next run replaces."""

import json
import shutil

from common import make_folder


def test_run(headless, request):
    folder = request.config.getoption("--real-batch")
    shutil.rmtree(folder, ignore_errors=True)
    work = make_folder(folder / "work")
    (work / "results.json").write_text("old")
    code, _, errors = headless.run(work, "-B", "--line-offset=32", "--json=results.json")
    (folder / "outcome.json").write_text(json.dumps({"code": code, "errors": errors}))
    assert code == 0, f"exit {code}: {errors}"
