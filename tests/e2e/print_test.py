"""Print Results on a real print server, and without any printer.

Usage: print_test.py PROGRAM
"""

import os
import pwd
import re
import subprocess
import sys

from harness import (CANDIDATE_DIGITS, CANDIDATES, GREEN, JOB_STATE_COMPLETED, PrintServer,
                     Program, Session, check, read_lines, run_cases, select_cases, wait_for, wait_for_file)

arguments = None
ALIGNMENT_LINES = [f"{name}\t{digit}" for name, digit in zip(CANDIDATES, CANDIDATE_DIGITS)]


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(path, name), folder)
                  for path, _, names in os.walk(folder) for name in names)


def start_with_report(session, **env):
    """Starts the program and fills its report with the alignment check's
    24 lines, which are the same on every run."""
    session.start_x_server()
    program = Program(session, arguments.program, cwd=session.folder("work"),
                      env=session.x_env(**env))
    program.wait_for_main_window()
    program.click("AlignCheck")
    program.wait_for_box_colour("AlignCheckEdit", GREEN, timeout=30)
    return program


def test_print_without_printer_shows_error():
    with Session("e2e-print") as session:
        # A print server that does not exist: the machine's own, if any, is not asked.
        program = start_with_report(session, CUPS_SERVER=os.path.join(session.root, "none.sock"))
        before = files_under(session.root)
        program.click("PrintResults")
        message = program.new_window(timeout=30)
        session.xdotool("windowfocus", "--sync", message)
        session.key("Return")
        program.wait_window_gone(message)
        check(files_under(session.root) == before,
              f"printing without a printer wrote {set(files_under(session.root)) - set(before)}")
        saved = os.path.join(session.folder("out"), "report.txt")
        program.save_report(saved)
        check(read_lines(wait_for_file(saved)) == ALIGNMENT_LINES, "the report changed")
        check(program.close() == 0, "the program did not end with code 0 after Close")


def printer_output_folder():
    """Where the PDF printer's backend puts its files: a folder in the home
    of the job's owner, who is the user running the test."""
    return os.path.join(pwd.getpwuid(os.getuid()).pw_dir, "PDF")


def remove_printer_output(job, folder_was_there):
    """Removes the file that the backend made of the job, and the folder too
    when the backend made it."""
    folder = printer_output_folder()
    if not os.path.isdir(folder):
        return
    for name in os.listdir(folder):
        if name.endswith(f"job_{job['job-id']}.pdf"):
            os.remove(os.path.join(folder, name))
    if not folder_was_there and not os.listdir(folder):
        os.rmdir(folder)


def test_print_on_default_printer():
    with Session("e2e-print") as session:
        server = PrintServer(session)
        server.start()
        server.add_default_pdf_queue()
        program = start_with_report(session, **server.env())
        # Three more checks make a report longer than a page; the print click
        # waits behind them.
        for _ in range(3):
            program.click("AlignCheck")
        report = ALIGNMENT_LINES * 4
        output_folder_was_there = os.path.isdir(printer_output_folder())
        program.click("PrintResults")

        def completed_jobs():
            jobs = server.jobs()
            check(all(job.get("job-state") in ("pending", "processing", JOB_STATE_COMPLETED)
                      for job in jobs), f"a job failed: {jobs}")
            done = jobs and all(job["job-state"] == JOB_STATE_COMPLETED for job in jobs)
            return jobs if done else None
        jobs = wait_for(completed_jobs, 60, "the print job to complete", interval=0.5)
        for job in jobs:
            remove_printer_output(job, output_folder_was_there)
        check(len(jobs) == 1, f"expected one print job, got {jobs}")
        name = server.job_name(jobs[0]["job-id"])
        check(name == "Max Results", f"the job is named {name!r}")

        document = server.document(jobs[0]["job-id"])
        info = subprocess.run(["pdfinfo", document], capture_output=True, text=True,
                              check=True).stdout
        pages = int(re.search(r"^Pages:\s+(\d+)", info, re.MULTILINE).group(1))
        check(pages >= 2, f"{len(report)} lines printed on {pages} page")
        # Page by page, only the report's lines: no header, no page number;
        # the tab becomes blanks in the PDF's text.
        printed = []
        for page in subprocess.run(["pdftotext", "-layout", document, "-"], capture_output=True,
                                   text=True, check=True).stdout.split("\f")[:pages]:
            lines = [re.sub(r"\s+", " ", line.strip()) for line in page.splitlines()
                     if line.strip()]
            printed += lines
        check(printed == [line.replace("\t", " ") for line in report],
              f"the printed lines are not the report's: {printed[:3]}... ({len(printed)} lines)")
        check(program.close() == 0, "the program did not end with code 0 after Close")
        check(server.stop() == 0, "cupsd did not end cleanly")


def main():
    global arguments
    arguments, cases = select_cases(
        [test_print_without_printer_shows_error, test_print_on_default_printer])
    return run_cases(cases)

if __name__ == "__main__":
    sys.exit(main())
