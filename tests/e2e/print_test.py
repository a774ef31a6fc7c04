"""Print Results on a real print server, and without any printer."""

import os
import re
import subprocess

from common import CANDIDATE_DIGITS, CANDIDATES, make_folder, read_lines, wait_for, wait_for_file
from main_window import GREEN
from print_server import JOB_STATE_COMPLETED

ALIGNMENT_LINES = [f"{name}\t{digit}" for name, digit in zip(CANDIDATES, CANDIDATE_DIGITS)]


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(path, name), folder)
                  for path, _, names in os.walk(folder) for name in names)


def start_with_report(launch, x_server, work, **env):
    """Starts the program and fills its report with the alignment check's
    24 lines, which are the same on every run."""
    program = launch(cwd=work, env=x_server.env(**env))
    program.wait_for_main_window()
    program.click("AlignCheck")
    program.wait_for_box_colour("AlignCheckEdit", GREEN, timeout=30)
    return program


def test_print_without_printer_shows_error(launch, x_server, work, tmp_path):
    # A print server that does not exist: the machine's own, if any, is not asked.
    program = start_with_report(launch, x_server, work, CUPS_SERVER=tmp_path / "none.sock")
    before = files_under(tmp_path)
    program.click("PrintResults")
    message = program.new_window(timeout=30)
    x_server.focus(message)
    x_server.key("Return")
    program.wait_window_gone(message)
    assert files_under(tmp_path) == before, \
        f"printing without a printer wrote {set(files_under(tmp_path)) - set(before)}"
    saved = make_folder(tmp_path / "out") / "report.txt"
    program.save_report(saved)
    assert read_lines(wait_for_file(saved)) == ALIGNMENT_LINES, "the report changed"
    assert program.close() == 0, "the program did not end with code 0 after Close"


def test_print_on_default_printer(print_server, launch, x_server, work):
    program = start_with_report(launch, x_server, work, **print_server.env())
    # Three more checks make a report longer than a page; the print click
    # waits behind them.
    for _ in range(3):
        program.click("AlignCheck")
    report = ALIGNMENT_LINES * 4
    program.click("PrintResults")

    def completed_jobs():
        jobs = print_server.jobs()
        assert all(job.get("job-state") in ("pending", "processing", JOB_STATE_COMPLETED)
                   for job in jobs), f"a job failed: {jobs}"
        done = jobs and all(job["job-state"] == JOB_STATE_COMPLETED for job in jobs)
        return jobs if done else None
    jobs = wait_for(completed_jobs, 60, "the print job to complete", interval=0.5)
    assert len(jobs) == 1, f"expected one print job, got {jobs}"
    name = print_server.job_name(jobs[0]["job-id"])
    assert name == "Max Results", f"the job is named {name!r}"

    document = print_server.document(jobs[0]["job-id"])
    info = subprocess.run(["pdfinfo", document], capture_output=True, text=True,
                          check=True).stdout
    pages = int(re.search(r"^Pages:\s+(\d+)", info, re.MULTILINE).group(1))
    assert pages >= 2, f"{len(report)} lines printed on {pages} page"
    # Page by page, only the report's lines: no header, no page number;
    # the tab becomes blanks in the PDF's text.
    printed = []
    for page in subprocess.run(["pdftotext", "-layout", document, "-"], capture_output=True,
                               text=True, check=True).stdout.split("\f")[:pages]:
        lines = [re.sub(r"\s+", " ", line.strip()) for line in page.splitlines()
                 if line.strip()]
        printed += lines
    assert printed == [line.replace("\t", " ") for line in report], \
        f"the printed lines are not the report's: {printed[:3]}... ({len(printed)} lines)"
    assert program.close() == 0, "the program did not end with code 0 after Close"
    assert print_server.stop() == 0, "cupsd did not end cleanly"
