"""The X server, the print server and the program on them, each stopped at
the end of its test, passed or failed."""

import pytest

from display import XServer
from main_window import Program
from print_server import PrintServer


@pytest.fixture
def x_server(children, tmp_path):
    return XServer(children, tmp_path)


@pytest.fixture
def print_server(children, tmp_path):
    server = PrintServer(children, tmp_path)
    server.start()
    server.add_default_pdf_queue()
    yield server
    server.remove_printer_output()


@pytest.fixture
def launch(x_server, children, executable):
    """Starts the program (or another executable given) on the X server."""
    def start(args=(), cwd=None, env=None, launcher=(), program=executable):
        return Program(x_server, children, program, args, cwd=cwd, env=env, launcher=launcher)
    return start
