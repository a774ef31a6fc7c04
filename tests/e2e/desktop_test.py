"""The program installed as a desktop program and started from its launcher.

Usage: desktop_test.py BUILD_FOLDER
"""

import configparser
import os
import re
import shlex
import struct
import subprocess
import sys

from harness import CANDIDATES, Program, Session, TestFailure, check, read_lines, run_cases, select_cases

arguments = None
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def install(session):
    prefix = session.folder("prefix")
    subprocess.run(["cmake", "--install", arguments.build, "--prefix", prefix],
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
    check(header[:8] == b"\x89PNG\r\n\x1a\n" and header[12:16] == b"IHDR", f"{path} is no PNG")
    return struct.unpack(">II", header[16:24])


def test_install_puts_program_launcher_and_icon_in_place():
    with Session("e2e-desktop") as session:
        prefix = install(session)
        program = os.path.join(prefix, "bin", "kestle-bv")
        check(os.access(program, os.X_OK), "the program is not installed as an executable")
        launcher = os.path.join(prefix, "share", "applications", "kestle-bv.desktop")
        result = subprocess.run(["desktop-file-validate", launcher], capture_output=True, text=True)
        check(result.returncode == 0 and not result.stdout.strip(),
              f"desktop-file-validate: {result.stdout}{result.stderr}")

        entry = read_desktop_entry(launcher)
        main = entry["Desktop Entry"]
        check(shlex.split(main["Exec"]) == ["kestle-bv"], f"Exec is {main['Exec']!r}")
        switches = {}
        for action in main["Actions"].strip(";").split(";"):
            argv = shlex.split(entry[f"Desktop Action {action}"]["Exec"])
            check(argv[0] == "kestle-bv", f"action {action} starts {argv[0]}")
            switches[action] = argv[1:]
        check(sorted(switches.values()) == [["-B"], ["-V"]],
              f"the actions are not the unattended benchmark and validation: {switches}")

        for size in ICON_SIZES:
            icon = os.path.join(prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps",
                                f"{main['Icon']}.png")
            check(os.path.exists(icon), f"no {size}x{size} icon named {main['Icon']}")
            check(png_size(icon) == (size, size), f"{icon} is {png_size(icon)}")


def test_benchmark_action_runs_unattended_from_the_launcher():
    with Session("e2e-desktop") as session:
        prefix = install(session)
        entry = read_desktop_entry(
            os.path.join(prefix, "share", "applications", "kestle-bv.desktop"))
        action = next(name for name in entry["Desktop Entry"]["Actions"].strip(";").split(";")
                      if entry[f"Desktop Action {name}"]["Exec"].endswith("-B"))
        argv = shlex.split(entry[f"Desktop Action {action}"]["Exec"])

        # A launcher finds the program on PATH and starts it in the home folder.
        session.start_x_server()
        home = session.folder("home")
        env = session.x_env(PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"])
        program = Program(session, os.path.join(prefix, "bin", argv[0]), argv[1:], cwd=home,
                          env=env)
        program.wait_for_main_window()
        try:
            code = program.process.wait(600)
        except subprocess.TimeoutExpired:
            raise TestFailure("Benchmark All did not end the program")
        check(code == 0, f"the unattended benchmark ended with code {code}: {program.output()}")

        logs = [name for name in os.listdir(home) if name.endswith(".txt")]
        check(len(logs) == 1 and re.fullmatch(r"Kestle_1\.8\.1_Benchmark_.+\.txt", logs[0]),
              f"expected one benchmark log in the current folder, found {logs}")
        lines = read_lines(os.path.join(home, logs[0]))
        check(len(lines) == 2 + 24 + 1 and lines[-1] == "", f"the log has {len(lines)} lines")
        check(re.fullmatch(r'\[.+ .+\] Running "kestle-bv" benchmark version 1\.8\.1 '
                           r'with compiler settings: ".+"\.', lines[0]), f"header 1: {lines[0]!r}")
        check(re.fullmatch(r'OS: ".+"\. CPU :".+ / .+"\.', lines[1]), f"header 2: {lines[1]!r}")
        fields = [line.split("\t") for line in lines[2:-1]]
        check(sorted(name for name, _, _ in fields) == sorted(CANDIDATES),
              "the log does not hold one line per candidate")
        times = [int(ms) for _, _, ms in fields]
        check(times == sorted(times), f"the lines are not in order of time: {times}")


def main():
    global arguments
    arguments, cases = select_cases(
        [test_install_puts_program_launcher_and_icon_in_place,
         test_benchmark_action_runs_unattended_from_the_launcher],
        target="build")
    return run_cases(cases)

if __name__ == "__main__":
    sys.exit(main())
