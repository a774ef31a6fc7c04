"""The program started from the command line without a display, in a folder
of its own, with a Qt runtime folder of its own."""

import os
import resource
import subprocess
from typing import NamedTuple

import pytest

from common import make_folder


class Outcome(NamedTuple):
    code: int
    output: bytes
    errors: str


class Headless:
    def __init__(self, executable, runtime, children):
        self.executable = executable
        self.runtime = runtime
        self.children = children

    def env(self, platform=None):
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        # A batch run must choose the offscreen platform by itself.
        if platform:
            env["QT_QPA_PLATFORM"] = platform
        env["XDG_RUNTIME_DIR"] = str(self.runtime)
        return env

    def run(self, folder, *arguments, timeout=900, file_size=None):
        """Runs the program to its end, under a file-size limit of its own
        (ulimit -f) when one is given."""
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, resource.RLIM_INFINITY))
        result = subprocess.run([self.executable, *arguments], cwd=folder, env=self.env(),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                                preexec_fn=limit if file_size is not None else None)
        return Outcome(result.returncode, result.stdout, result.stderr.decode(errors="replace"))

    def start(self, folder, *arguments, platform=None, stderr=subprocess.DEVNULL):
        return self.children.spawn([self.executable, *arguments], cwd=folder,
                                   env=self.env(platform), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stderr)


@pytest.fixture
def headless(executable, children, tmp_path):
    return Headless(executable, make_folder(tmp_path / "runtime", mode=0o700), children)
