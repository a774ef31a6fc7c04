"""Builds the Debian package from the install rules and checks what apt would
install: its control data, its file list, and the program run from the
unpacked tree."""

import os
import re
import shutil
import subprocess

import pytest

PACKAGE_FILE = "kestle-bv_1.8.1_i386.deb"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
FILES = {"usr/bin/kestle-bv", "usr/share/applications/kestle-bv.desktop",
         "usr/share/doc/kestle-bv/copyright", "usr/share/doc/kestle-bv/changelog.gz"} | {
    f"usr/share/icons/hicolor/{size}x{size}/apps/kestle-bv.png" for size in ICON_SIZES}
# The libraries the window needs, which a machine without Qt must get from apt.
REQUIRED_DEPENDENCIES = ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                         "libqt6printsupport6", "libcapstone4")


def run(*command, **options):
    result = subprocess.run([str(part) for part in command], capture_output=True, text=True,
                            timeout=120, **options)
    assert result.returncode == 0, \
        f"{' '.join(map(str, command))} failed: {result.stdout}{result.stderr}"
    return result.stdout


def control_field(package, field):
    return run("dpkg-deb", "--field", package, field).strip()


@pytest.fixture(scope="module")
def package(build_folder, tmp_path_factory):
    folder = tmp_path_factory.mktemp("package")
    run("cpack", "-G", "DEB", "--config", build_folder / "CPackConfig.cmake", "-B", folder)
    package = folder / PACKAGE_FILE
    assert package.exists(), f"no {PACKAGE_FILE}, only {sorted(os.listdir(folder))}"
    return package


@pytest.mark.parametrize("field, expected", [("Package", "kestle-bv"), ("Version", "1.8.1"),
                                             ("Architecture", "i386")])
def test_control_field(package, field, expected):
    value = control_field(package, field)
    assert value == expected, f"{field} is {value!r}, not {expected!r}"


def test_depends_on_the_libraries_of_the_window(package):
    depends = control_field(package, "Depends")
    named = {re.match(r"\s*([^\s(]+)", entry).group(1) for entry in depends.split(",")}
    missing = [name for name in REQUIRED_DEPENDENCIES if name not in named]
    assert not missing, f"Depends lacks {missing}: {depends}"


def test_files(package):
    listing = run("dpkg-deb", "--contents", package)
    files = {line.split()[-1].removeprefix("./") for line in listing.splitlines()
             if line.startswith("-")}
    assert files == FILES, f"unexpected files {sorted(files ^ FILES)}"


def test_lintian_finds_no_error(package, tmp_path):
    # Debian's own checks of the package: no error, only what may be left.
    assert shutil.which("lintian"), "lintian is not installed (scripts/setup.sh --test installs it)"
    # Lintian leaves its ELF caches (mldbm-elf-*) in the temporary folder:
    # they go to the test's own, which the run removes.
    scratch = tmp_path / "lintian"
    scratch.mkdir()
    result = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0",
                             str(package)], capture_output=True, text=True, timeout=300,
                            env=dict(os.environ, TMPDIR=str(scratch)))
    errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
    assert result.returncode == 0 and not errors, \
        f"lintian found errors (exit {result.returncode}):\n{result.stdout}{result.stderr}"


def test_unpacked_program_runs_without_a_display(package, tmp_path):
    unpacked = tmp_path / "unpacked"
    run("dpkg-deb", "--extract", package, unpacked)
    program = unpacked / "usr" / "bin" / "kestle-bv"
    env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
    version = run(program, "--version", env=env, stdin=subprocess.DEVNULL)
    assert version == "kestle-bv 1.8.1\n", f"--version printed {version!r}"
