"""What the Python tests know of the program and share in how they check it."""

import os
import time

import pytest

CANDIDATES = [
    f"Max_{impl}_{copy}"
    for impl in ("RTL_IA32_1", "TQW_IA32_1", "ZRN_IA32_1", "TQW_Pas_1", "Ulk_IA32_1", "Ulk_Pas_1")
    for copy in "abcd"
]
# Residue of each candidate's address modulo 16, as the report's digit.
CANDIDATE_DIGITS = "04C84C8080C4084C8C04C048"


def make_folder(path, mode=0o755):
    """Makes a folder with exactly this mode, whatever the umask; returns it."""
    os.makedirs(path, exist_ok=True)
    os.chmod(path, mode)
    return path


def wait_for(predicate, timeout, what, interval=0.1):
    """Polls until predicate() returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            pytest.fail(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def crlf_lines(data, where):
    """The lines of a text the program wrote, each checked to end with CR LF."""
    assert data.endswith(b"\r\n"), f"{where} does not end with CR LF"
    lines = data[:-2].split(b"\r\n")
    assert all(b"\r" not in line and b"\n" not in line for line in lines), \
        f"{where} has a line end other than CR LF"
    return [line.decode("latin-1") for line in lines]


def read_lines(path):
    """The lines of a text file the program wrote; none when it is empty."""
    with open(path, "rb") as stream:
        data = stream.read()
    return crlf_lines(data, path) if data else []


def wait_for_file(path, timeout=20):
    wait_for(lambda: os.path.exists(path), timeout, f"{path} to be written")
    return path
