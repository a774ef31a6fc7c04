"""The fleet playbook: its syntax and lint, and a run against three hosts on
this machine (Ansible's local connection, each in a working folder of its
own) with the package the build makes. Two hosts give results; the third
never gets quiet and must be named without stopping the others.

The package is installed for real, as on a fleet: the hosts share this
machine's /usr, so the first host installs it and the others find it there,
as a second run of the playbook on any host does. A private root
(dpkg --instdir) would leave the playbook's install step untested."""
import fcntl
import json
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parents[2]
FLEET = SOURCE / "packaging" / "fleet"
PLAYBOOK = FLEET / "run.yml"
PACKAGE = "kestle-bv"
CANDIDATES = 24


def ansible_env(tmp_path):
    """Ansible, the linter and the program keep their caches and settings
    in the test's folder."""
    home = tmp_path / "home"
    runtime = tmp_path / "runtime"
    home.mkdir(exist_ok=True)
    runtime.mkdir(mode=0o700, exist_ok=True)
    env = dict(os.environ, HOME=str(home), XDG_RUNTIME_DIR=str(runtime), ANSIBLE_NOCOLOR="1")
    env.pop("DISPLAY", None)
    return env


def need(program):
    if shutil.which(program) is None:
        pytest.skip(f"{program} is not installed (scripts/setup.sh --test installs it)")


def test_playbook_syntax(tmp_path):
    need("ansible-playbook")
    result = subprocess.run(
        ["ansible-playbook", "-i", str(FLEET / "inventory.example"), "--syntax-check",
         str(PLAYBOOK)], env=ansible_env(tmp_path), capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stdout + result.stderr


def test_playbook_lint(tmp_path):
    need("ansible-lint")
    result = subprocess.run(["ansible-lint", "--offline", "--nocolor", str(PLAYBOOK)],
                            cwd=FLEET, env=ansible_env(tmp_path), capture_output=True, text=True,
                            timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr


def installed(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True,
                            text=True)
    return result.returncode == 0 and "installed" in result.stdout.split()


def results_of(folder):
    return sorted(path.name for path in folder.iterdir())


def test_local_hosts(tmp_path, build_folder):
    need("ansible-playbook")
    if os.geteuid() != 0:
        pytest.skip("installing the package needs root")
    need("dpkg")
    # Another run of this test would remove the package under this one.
    dpkg_folder = os.open("/var/lib/dpkg", os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(dpkg_folder, fcntl.LOCK_EX)
        if installed(PACKAGE):
            pytest.skip(f"{PACKAGE} is installed on this machine already: the test would "
                        "replace it, then remove it")
        try:
            run_fleet(tmp_path, build_folder)
        finally:
            if installed(PACKAGE):
                subprocess.run(["dpkg", "--purge", PACKAGE], capture_output=True, check=True)
    finally:
        os.close(dpkg_folder)


def run_fleet(tmp_path, build):
    packages = tmp_path / "package"
    subprocess.run(["cpack", "-G", "DEB", "--config", str(build / "CPackConfig.cmake"), "-B",
                    str(packages)], capture_output=True, check=True, timeout=300)
    [package] = packages.glob("kestle-bv_*_i386.deb")
    results = tmp_path / "results"
    inventory = tmp_path / "inventory"
    # A load average is never below 0: the first host never gets quiet.
    hosts = {"host-busy": "fleet_quiet_load=0 fleet_quiet_timeout=0 ", "host-a": "", "host-b": ""}
    inventory.write_text(
        "[one_at_a_time]\n"
        + "".join(f"{host} {own}fleet_work_folder={tmp_path / host}\n" for host, own in hosts.items())
        + "[one_at_a_time:vars]\n"
        "ansible_connection=local\n"
        "ansible_python_interpreter=/usr/bin/python3\n"
        # Already root; sudo may be missing.
        "ansible_become=false\n"
        # One Benchmark All per host, at one placement.
        "fleet_line_offsets=[32]\n"
        # This machine is shared with other builds: the test times the play,
        # not the machine.
        "fleet_quiet_load=1000\n")
    settings = json.dumps({"fleet_package": str(package), "fleet_results": str(results)})
    result = subprocess.run(["ansible-playbook", "-i", str(inventory), "-e", settings, str(PLAYBOOK)],
                            cwd=tmp_path, env=ansible_env(tmp_path), capture_output=True,
                            text=True, timeout=900)
    output = result.stdout + result.stderr
    # The busy host is named at the end, after the others gave their results.
    assert result.returncode == 2, output
    assert "No results from host-busy. See " + str(results / "fleet.md") in output, output
    assert results_of(results) == ["fleet.md", "host-a", "host-b"]

    processors = {}
    for host in ("host-a", "host-b"):
        folder = results / host
        [log] = folder.glob("Kestle_1.8.1_Benchmark_*_L32.txt")
        assert results_of(folder) == sorted(["benchmark_L32_run1.json", log.name]), host
        document = json.loads((folder / "benchmark_L32_run1.json").read_text())
        assert (document["run"], document["placement"]) == ("benchmark", "line offset 32")
        logged = log.read_bytes().decode("latin-1").split("\r\n")
        assert len(logged) == 2 + CANDIDATES + 2, f"{host}: one block"
        processors[host] = document["cpu"]

    fleet = (results / "fleet.md").read_text()
    hosts_table, comparison = fleet.split("\n## Comparison\n\n")
    assert hosts_table.splitlines()[:3] == [
        "# Fleet results", "", "| Host | Processor, as its last run measured it | Results |"]
    rows = hosts_table.splitlines()[4:]
    assert rows[1:] == [f"| {host} | {processors[host]} | results/{host}/ |"
                        for host in ("host-a", "host-b")], hosts_table
    assert re.fullmatch(r"\| host-busy \| \| none: Give up a host that stays busy: The 1-minute "
                        r"load average was \d+\.\d\d after 0 s, not below 0: the host is too busy "
                        r"to time\. \|", rows[0]), rows[0]
    # The two hosts are one machine: one column at the one placement, each
    # cell over both hosts' runs, each run read from its log or its document.
    [header] = [line for line in comparison.splitlines() if line.startswith("| Candidate |")]
    assert header.count(" | ") == 1 and "; line offset 32; " in header, header
    table = [line for line in comparison.splitlines() if line.startswith("| Max_")]
    assert len(table) == CANDIDATES, comparison
    for line in table:
        assert line.split(" | ")[1].strip("* |").endswith(" ms (2)"), line
    assert comparison.rstrip().endswith(
        "\n2 logs and 2 batch documents read: 4 blocks; skipped: 2 blocks already read."), comparison
