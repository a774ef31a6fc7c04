#!/usr/bin/env python3
"""Puts each fault of faults.txt back, one at a time, into a scratch copy of
the tree, builds it and runs the fast suite; a fault is caught when the suite
fails. A test that failed is run again on the tree put back: one that fails
there too is flaky, and no catch. Reports each fault caught, missed or caught
only by flaky tests, and ends with 1 when any was not caught.

    tests/known-faults/run.py [--jobs N] [--keep] [NAME ...]

NAME picks faults by name; --keep leaves the scratch copy for a look."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
TOP = HERE.parent.parent
# What a fresh copy needs: the sources without the builds and the history.
LEFT_OUT = {"build", ".git"}
# A fault may make a test loop forever.
TEST_TIMEOUT_SECONDS = 120
# How often a test that failed with a fault runs again without it: a flaky
# test that fails now and then has to pass each time to count as a catch.
RERUNS = 3


class Fault:
    def __init__(self, name):
        self.name = name
        self.fields = {}

    def __getattr__(self, key):
        try:
            return self.fields[key]
        except KeyError:
            raise AttributeError(key) from None


def read_faults(path):
    faults = []
    for number, line in enumerate(path.read_text().splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("[") and line.endswith("]"):
            faults.append(Fault(line[1:-1]))
            continue
        key, colon, value = line.partition(":")
        if not faults or not colon or key not in ("file", "find", "replace", "breaks"):
            sys.exit(f"{path}:{number}: not an entry line: {line}")
        faults[-1].fields[key] = value[1:] if value.startswith(" ") else value
    for fault in faults:
        missing = {"file", "find", "replace", "breaks"} - fault.fields.keys()
        if missing:
            sys.exit(f"{path}: [{fault.name}] lacks {', '.join(sorted(missing))}")
    return faults


def run(command, cwd, log, env):
    with open(log, "w") as out:
        return subprocess.run(command, cwd=cwd, env=env, stdout=out, stderr=subprocess.STDOUT).returncode


def failed_tests(tree):
    failed = tree / "build" / "release" / "Testing" / "Temporary" / "LastTestsFailed.log"
    if not failed.exists():
        return []
    return [line.partition(":")[2] for line in failed.read_text().splitlines() if line]


def shown(tests):
    return ", ".join(tests[:3]) + (", ..." if len(tests) > 3 else "")


def flaky_tests(tree, log, env, build, fast):
    """The failed tests of the last run that fail again on the unchanged tree,
    each run up to RERUNS times until it fails."""
    rerun_log = log.with_suffix(".rerun.log")
    if run(build, tree, rerun_log, env) != 0:
        sys.exit(f"the unchanged tree no longer builds: see {rerun_log}")
    if run(fast + ["--rerun-failed", "--repeat", f"until-fail:{RERUNS}"], tree, rerun_log, env) == 0:
        return []
    return failed_tests(tree)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("names", nargs="*")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--keep", action="store_true")
    arguments = parser.parse_args()

    faults = read_faults(HERE / "faults.txt")
    unknown = set(arguments.names) - {fault.name for fault in faults}
    if unknown:
        sys.exit(f"no such fault: {', '.join(sorted(unknown))}")
    if arguments.names:
        faults = [fault for fault in faults if fault.name in arguments.names]

    scratch = Path(tempfile.mkdtemp(prefix="kestle-known-faults-"))
    tree = scratch / "tree"
    runtime = scratch / "runtime"
    runtime.mkdir(mode=0o700)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=str(runtime),
               CMAKE_BUILD_PARALLEL_LEVEL=str(arguments.jobs))
    build = ["cmake", "--build", "--preset", "release"]
    fast = ["ctest", "--preset", "fast", "-j", str(arguments.jobs),
            "--timeout", str(TEST_TIMEOUT_SECONDS)]
    results = []
    try:
        shutil.copytree(TOP, tree, symlinks=True,
                        ignore=lambda folder, names: LEFT_OUT & set(names)
                        if Path(folder) == TOP else set())
        print(f"scratch copy in {tree}; building it", flush=True)
        if (run(["cmake", "--preset", "release"], tree, scratch / "configure.log", env) != 0
                or run(build, tree, scratch / "build.log", env) != 0):
            arguments.keep = True
            sys.exit(f"the unchanged tree does not build: see {scratch}")
        if run(fast, tree, scratch / "suite.log", env) != 0:
            arguments.keep = True
            sys.exit(f"the fast suite fails without a fault: see {scratch / 'suite.log'}")

        for fault in faults:
            source = tree / fault.file
            original = source.read_bytes() if source.exists() else b""
            find, replace = fault.find.encode(), fault.replace.encode()
            if original.count(find) != 1:
                results.append((fault, "stale", "its text does not occur once"))
            else:
                source.write_bytes(original.replace(find, replace))
                log = scratch / f"{fault.name}.log"
                if run(build, tree, log, env) != 0:
                    results.append((fault, "no build", f"see {log}"))
                elif run(fast, tree, log, env) != 0:
                    failed = failed_tests(tree)
                    source.write_bytes(original)
                    flaky = flaky_tests(tree, log, env, build, fast)
                    catches = [test for test in failed if test not in flaky]
                    results.append((fault, "caught" if catches else "flaky",
                                    f"{len(catches)} failed: {shown(catches)}"
                                    + (f"; flaky: {shown(flaky)}" if flaky else "")))
                else:
                    results.append((fault, "missed", fault.breaks))
                source.write_bytes(original)
            outcome = results[-1]
            print(f"{outcome[1]:>8}  {fault.name}  ({outcome[2]})", flush=True)
    finally:
        if arguments.keep:
            print(f"kept {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)

    caught = sum(1 for _, outcome, _ in results if outcome == "caught")
    print(f"{caught} of {len(results)} faults caught")
    return 0 if caught == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
