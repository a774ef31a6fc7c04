"""The fixtures of the Python tests: the program and build under test, the
processes a test starts (the X server, the print server, the program on
them), each stopped at the end of its test, passed or failed, and scratch
folders that go with the run."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

from common import make_folder
from display import XServer
from main_window import Program
from print_server import PrintServer


def pytest_addoption(parser):
    parser.addoption("--program", type=Path, help="the kestle-bv executable under test")
    parser.addoption("--build", type=Path,
                     help="the build folder, for its install and package rules")
    parser.addoption("--screenshot", type=Path, help="where the window test saves the main window")
    parser.addoption("--real-batch", type=Path,
                     help="the folder of the real batch that the command-line tests share")


_OWN_BASETEMP = pytest.StashKey[str]()
# A run's folder is named with its process id, so that a later run can tell
# the folder of a run killed outright (as CTest ends one that runs out of
# time) and remove it.
_RUN_FOLDER_PREFIX = "kestle-tests-"


def _interrupt(_number, _frame):
    raise KeyboardInterrupt


@pytest.hookimpl(tryfirst=True)
def pytest_configure(config):
    # A kill or a closed terminal ends the run as Ctrl+C does, so the
    # fixtures still stop their processes and remove their folders.
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, _interrupt)
    # pytest keeps the scratch folders of its last runs; this run removes its
    # own (before tmp_path reads the option), unless told where to keep them.
    if config.option.basetemp is None:
        _remove_folders_of_killed_runs()
        config.option.basetemp = tempfile.mkdtemp(prefix=f"{_RUN_FOLDER_PREFIX}{os.getpid()}-")
        config.stash[_OWN_BASETEMP] = config.option.basetemp


def _remove_folders_of_killed_runs():
    for folder in Path(tempfile.gettempdir()).glob(f"{_RUN_FOLDER_PREFIX}*-*"):
        pid = folder.name[len(_RUN_FOLDER_PREFIX):].split("-")[0]
        if pid.isdigit() and not Path(f"/proc/{pid}").exists():
            shutil.rmtree(folder, ignore_errors=True)


@pytest.hookimpl(trylast=True)
def pytest_sessionfinish(session, exitstatus):
    folder = session.config.stash.get(_OWN_BASETEMP, None)
    if folder is None:
        return
    if exitstatus != 0 and os.environ.get("KESTLE_E2E_KEEP"):
        kept = tempfile.mkdtemp(prefix=f"{_RUN_FOLDER_PREFIX}kept-")
        os.rename(folder, kept)
        print(f"\nkept {kept}", file=sys.stderr)
    else:
        shutil.rmtree(folder, ignore_errors=True)


def _required_option(request, name):
    value = request.config.getoption(name)
    if value is None:
        pytest.fail(f"{name} is not given", pytrace=False)
    return value.resolve()


@pytest.fixture(scope="session")
def executable(request):
    return _required_option(request, "--program")


@pytest.fixture(scope="session")
def build_folder(request):
    return _required_option(request, "--build")


class Children:
    """The processes one test started; each is stopped by its process id."""

    def __init__(self):
        self.processes = []

    def spawn(self, argv, **options):
        process = subprocess.Popen([str(arg) for arg in argv], **options)
        self.processes.append(process)
        return process

    def stop(self, process, timeout=10):
        """Ends one child with SIGTERM, or SIGKILL when it lingers; returns its code."""
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if process in self.processes:
            self.processes.remove(process)
        return process.returncode

    def stop_all(self):
        for process in reversed(list(self.processes)):
            self.stop(process)


@pytest.fixture
def tmp_path(tmp_path):
    """pytest's folder of the test, open to other users: the print server's
    filters and the tests' user without special rights work in it."""
    for folder in (tmp_path, tmp_path.parent):
        os.chmod(folder, 0o755)
    return tmp_path


@pytest.fixture
def work(tmp_path):
    """The current folder of the program under test."""
    return make_folder(tmp_path / "work")


@pytest.fixture
def children():
    group = Children()
    yield group
    group.stop_all()


@pytest.fixture
def x_server(children, tmp_path):
    return XServer(children, tmp_path)


@pytest.fixture
def launch(x_server, children, executable):
    """Starts the program (or another executable given) on the X server."""
    def start(args=(), cwd=None, env=None, launcher=(), program=executable):
        return Program(x_server, children, program, args, cwd=cwd, env=env, launcher=launcher)
    return start


@pytest.fixture
def print_server(children, tmp_path):
    server = PrintServer(children, tmp_path)
    server.start()
    server.add_default_pdf_queue()
    yield server
    server.remove_printer_output()
