"""The program installed as a desktop program and started from its launcher."""

import configparser
import os
import re
import shlex
import struct
import subprocess

import pytest

from common import CANDIDATES, make_folder, read_lines

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


@pytest.fixture
def prefix(build_folder, tmp_path):
    """The build installed into a prefix of the test's own."""
    prefix = make_folder(tmp_path / "prefix")
    subprocess.run(["cmake", "--install", build_folder, "--prefix", prefix],
                   check=True, capture_output=True, timeout=120)
    return prefix


def read_desktop_entry(path):
    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return entry


def png_size(path):
    with open(path, "rb") as stream:
        header = stream.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n" and header[12:16] == b"IHDR", f"{path} is no PNG"
    return struct.unpack(">II", header[16:24])


def test_install_puts_program_launcher_and_icon_in_place(prefix):
    program = prefix / "bin" / "kestle-bv"
    assert os.access(program, os.X_OK), "the program is not installed as an executable"
    launcher = prefix / "share" / "applications" / "kestle-bv.desktop"
    result = subprocess.run(["desktop-file-validate", launcher], capture_output=True, text=True)
    assert result.returncode == 0 and not result.stdout.strip(), \
        f"desktop-file-validate: {result.stdout}{result.stderr}"

    entry = read_desktop_entry(launcher)
    main = entry["Desktop Entry"]
    assert shlex.split(main["Exec"]) == ["kestle-bv"], f"Exec is {main['Exec']!r}"
    switches = {}
    for action in main["Actions"].strip(";").split(";"):
        argv = shlex.split(entry[f"Desktop Action {action}"]["Exec"])
        assert argv[0] == "kestle-bv", f"action {action} starts {argv[0]}"
        switches[action] = argv[1:]
    assert sorted(switches.values()) == [["-B"], ["-V"]], \
        f"the actions are not the unattended benchmark and validation: {switches}"

    for size in ICON_SIZES:
        icon = (prefix / "share" / "icons" / "hicolor" / f"{size}x{size}" / "apps"
                / f"{main['Icon']}.png")
        assert icon.exists(), f"no {size}x{size} icon named {main['Icon']}"
        assert png_size(icon) == (size, size), f"{icon} is {png_size(icon)}"


def test_benchmark_action_runs_unattended_from_the_launcher(prefix, launch, x_server):
    entry = read_desktop_entry(prefix / "share" / "applications" / "kestle-bv.desktop")
    action = next(name for name in entry["Desktop Entry"]["Actions"].strip(";").split(";")
                  if entry[f"Desktop Action {name}"]["Exec"].endswith("-B"))
    argv = shlex.split(entry[f"Desktop Action {action}"]["Exec"])

    # A launcher finds the program on PATH and starts it in the home folder.
    home = x_server.home
    env = x_server.env(PATH=str(prefix / "bin") + os.pathsep + os.environ["PATH"])
    program = launch(argv[1:], cwd=home, env=env, program=prefix / "bin" / argv[0])
    program.wait_for_main_window()
    code = program.wait(600, "Benchmark All did not end the program")
    assert code == 0, f"the unattended benchmark ended with code {code}: {program.output()}"

    logs = [name for name in os.listdir(home) if name.endswith(".txt")]
    assert len(logs) == 1 and re.fullmatch(r"Kestle_1\.8\.1_Benchmark_.+\.txt", logs[0]), \
        f"expected one benchmark log in the current folder, found {logs}"
    lines = read_lines(home / logs[0])
    assert len(lines) == 2 + 24 + 1 and lines[-1] == "", f"the log has {len(lines)} lines"
    assert re.fullmatch(r'\[.+ .+\] Running "kestle-bv" benchmark version 1\.8\.1 '
                        r'with compiler settings: ".+"\.', lines[0]), f"header 1: {lines[0]!r}"
    assert re.fullmatch(r'OS: ".+"\. CPU :".+ / .+"\.', lines[1]), f"header 2: {lines[1]!r}"
    fields = [line.split("\t") for line in lines[2:-1]]
    assert sorted(name for name, _, _ in fields) == sorted(CANDIDATES), \
        "the log does not hold one line per candidate"
    times = [int(ms) for _, _, ms in fields]
    assert times == sorted(times), f"the lines are not in order of time: {times}"
