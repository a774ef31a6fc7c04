"""The program started from the command line without a display, in a folder
of its own, with a home and a Qt runtime folder of its own."""

import json
import os
import resource
import subprocess
from pathlib import Path
from typing import NamedTuple

import pytest

from common import make_folder


class Outcome(NamedTuple):
    code: int
    output: bytes
    errors: str


class Headless:
    def __init__(self, executable, home, runtime, children):
        self.executable = executable
        self.home = home
        self.runtime = runtime
        self.children = children

    def env(self, platform=None, display=None):
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME")}
        # A batch run must choose the offscreen platform by itself.
        if platform:
            env["QT_QPA_PLATFORM"] = platform
        if display:
            env["DISPLAY"] = display
        env.update(HOME=str(self.home), XDG_RUNTIME_DIR=str(self.runtime))
        return env

    def run(self, folder, *arguments, timeout=900, platform=None, display=None, file_size=None,
            address_space=None, closed_output=False, full_output=False):
        """Runs the program to its end: under limits of its own on the size
        of a file (ulimit -f) and of its address space (ulimit -v) when they
        are given, with standard output closed, or on /dev/full, when asked."""
        def before_start():
            for limit, value in ((resource.RLIMIT_FSIZE, file_size),
                                 (resource.RLIMIT_AS, address_space)):
                if value is not None:
                    resource.setrlimit(limit, (value, resource.RLIM_INFINITY))
            if closed_output:
                os.close(1)
        with open("/dev/full", "wb") if full_output else open(os.devnull, "rb") as full:
            result = subprocess.run([self.executable, *arguments], cwd=folder,
                                    env=self.env(platform, display), stdin=subprocess.DEVNULL,
                                    stdout=full if full_output else subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=timeout,
                                    preexec_fn=before_start)
        return Outcome(result.returncode, result.stdout or b"",
                       result.stderr.decode(errors="replace"))

    def start(self, folder, *arguments, stderr=subprocess.DEVNULL):
        return self.children.spawn([self.executable, *arguments], cwd=folder,
                                   env=self.env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stderr)

    def log_names(self, folder):
        """The names of the benchmark and validation logs here, as --help gives them."""
        help_text = self.run(folder, "--help", timeout=60).output.decode()
        return [line.strip() for line in help_text.splitlines() if line.startswith("  Kestle_")]


@pytest.fixture
def headless(executable, children, tmp_path):
    return Headless(executable, make_folder(tmp_path / "home-of-runs"),
                    make_folder(tmp_path / "runtime", mode=0o700), children)


class RealBatch(NamedTuple):
    work: Path
    code: int
    errors: str


@pytest.fixture
def real_batch(request):
    """The folder, exit code and standard error of the real batch that
    cli_real_batch ran once (real_batch_test.py)."""
    folder = request.config.getoption("--real-batch")
    if folder is None:
        pytest.fail("--real-batch is not given", pytrace=False)
    outcome = json.loads((folder / "outcome.json").read_text())
    return RealBatch(folder / "work", outcome["code"], outcome["errors"])
