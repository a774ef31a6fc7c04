"""A print server of the test's own: cupsd in the foreground with its
configuration, spool and socket in the test's folder, so neither the
machine's print set-up nor a parallel test sees its queues."""

import os
import pwd
import re
import shutil
import subprocess

from common import make_folder, wait_for

CUPS_PDF_PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
JOB_STATE_COMPLETED = "completed"

GET_JOBS_REQUEST = """{
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs all
  ATTR keyword requested-attributes job-id,job-name,job-state,job-originating-user-name
  STATUS successful-ok
}
"""


class PrintServer:
    def __init__(self, children, folder):
        # The administrator's tools live in sbin, which not every PATH holds.
        self.tools = {}
        for tool in ("cupsd", "lpadmin", "ipptool"):
            self.tools[tool] = shutil.which(tool) or shutil.which(tool, path="/usr/sbin:/sbin")
            assert self.tools[tool], f"{tool} is missing: run scripts/setup.sh --test"
        assert os.path.exists(CUPS_PDF_PPD), \
            "the PDF printer driver is missing: run scripts/setup.sh --test"
        self.children = children
        self.folder = base = make_folder(folder / "cups")
        self.config = make_folder(base / "etc")
        self.spool = make_folder(base / "spool", mode=0o710)
        make_folder(base / "etc" / "ppd")
        make_folder(base / "spool" / "tmp", mode=0o1770)
        for name in ("cache", "state", "log"):
            make_folder(base / name)
        self.socket = base / "cups.sock"
        (self.config / "cups-files.conf").write_text(
            f"ServerRoot {self.config}\nRequestRoot {self.spool}\n"
            f"TempDir {self.spool}/tmp\nCacheDir {base}/cache\nStateDir {base}/state\n"
            f"ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSystemGroup root\n"
            f"AccessLog {base}/log/access_log\nErrorLog {base}/log/error_log\n"
            f"PageLog {base}/log/page_log\nPrintcap {base}/printcap\n")
        # Job names stay visible to any client, so the check can read them.
        (self.config / "cupsd.conf").write_text(
            f"Listen {self.socket}\nLogLevel info\nBrowsing No\n"
            "PreserveJobFiles Yes\nPreserveJobHistory Yes\nDefaultAuthType None\n"
            "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
            "<Policy default>\nJobPrivateAccess all\nJobPrivateValues none\n"
            "<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n")
        self.process = None
        self.queue = None
        self.seen_jobs = set()
        self.output_folder_was_there = os.path.isdir(printer_output_folder())

    def env(self):
        return {"CUPS_SERVER": str(self.socket)}

    def start(self):
        self.process = self.children.spawn(
            [self.tools["cupsd"], "-f", "-c", self.config / "cupsd.conf",
             "-s", self.config / "cups-files.conf"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(self.socket.exists, 10, "cupsd to listen")

    def stop(self):
        """Ends cupsd by its process id and waits for it to exit."""
        code = self.children.stop(self.process, timeout=15)
        self.process = None
        return code

    def run_client(self, tool, *args):
        env = dict(os.environ, **self.env())
        return subprocess.run([self.tools[tool], *map(str, args)], env=env, capture_output=True,
                              text=True, timeout=60, check=True)

    def add_default_pdf_queue(self, name="PDF"):
        self.run_client("lpadmin", "-p", name, "-v", "cups-pdf:/", "-P", CUPS_PDF_PPD, "-E")
        self.run_client("lpadmin", "-d", name)
        self.queue = name

    def jobs(self):
        """The queue's jobs as dictionaries of their attributes."""
        request = self.folder / "get-jobs.test"
        request.write_text(GET_JOBS_REQUEST)
        socket_host = str(self.socket).replace("/", "%2F")
        result = self.run_client("ipptool", "-t", "-v",
                                 f"ipp://{socket_host}/printers/{self.queue}", request)
        jobs, current = [], None
        for line in result.stdout.splitlines():
            match = re.match(r"\s*([\w-]+) \(([\w-]+)\) = (.*)$", line)
            if not match:
                continue
            key, value = match.group(1), match.group(3)
            if key == "job-id":
                current = {}
                jobs.append(current)
                self.seen_jobs.add(value)
            if current is not None:
                current[key] = value
        return jobs

    def job_name(self, job_id):
        """The job's name, read from its control file in the spool: cupsd
        keeps it from clients that are not the job's owner, and ipptool does
        not authenticate."""
        control_file = self.spool / f"c{int(job_id):05d}"
        wait_for(control_file.exists, 20, "the job's control file")
        return ipp_attributes(control_file.read_bytes()).get("job-name", b"").decode()

    def document(self, job_id):
        return self.spool / f"d{int(job_id):05d}-001"

    def remove_printer_output(self):
        """Removes the files that the PDF printer made of the jobs seen, and
        its folder too when it made that."""
        folder = printer_output_folder()
        if not os.path.isdir(folder):
            return
        for name in os.listdir(folder):
            if any(name.endswith(f"job_{job}.pdf") for job in self.seen_jobs):
                os.remove(os.path.join(folder, name))
        if not self.output_folder_was_there and not os.listdir(folder):
            os.rmdir(folder)


def printer_output_folder():
    """Where the PDF printer's backend puts its files: a folder in the home
    of the job's owner, who is the user running the test."""
    return os.path.join(pwd.getpwuid(os.getuid()).pw_dir, "PDF")


def ipp_attributes(message):
    """The first value of every attribute of an IPP message, by name."""
    IPP_HEADER_SIZE, END_OF_ATTRIBUTES, FIRST_VALUE_TAG = 8, 0x03, 0x10
    attributes, position = {}, IPP_HEADER_SIZE
    while position < len(message):
        tag = message[position]
        position += 1
        if tag == END_OF_ATTRIBUTES:
            break
        if tag < FIRST_VALUE_TAG:
            continue
        name_length = int.from_bytes(message[position:position + 2], "big")
        name = message[position + 2:position + 2 + name_length].decode()
        position += 2 + name_length
        value_length = int.from_bytes(message[position:position + 2], "big")
        value = message[position + 2:position + 2 + value_length]
        position += 2 + value_length
        if name:
            attributes.setdefault(name, value)
    return attributes
