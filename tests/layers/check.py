#!/usr/bin/env python3
"""Reads every #include of the product's sources and fails on one that runs
against the arrows of rules.txt beside this file.

    tests/layers/check.py [TOP]

TOP is the top of the source tree (by default the one holding this file).
Prints each include that breaks a rule, as FILE:LINE, and ends with 1 when
there is one."""

import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE_SUFFIXES = {".c", ".cpp", ".h", ".S", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The toolkit's headers: <QWidget>, <QtCore/QString>, <QtCharts>...
TOOLKIT_HEADER = re.compile(r"^Q[A-Za-z0-9_]*(/|$)")


def read_rules(path):
    rules = {}
    place = None
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.split("#", 1)[0].rstrip()
        if not line.strip():
            continue
        # An indented line goes on with the rule above it.
        if line[0].isspace() and place is not None:
            rules[place] |= set(line.split())
            continue
        place, colon, allowed = line.partition(":")
        if not colon:
            sys.exit(f"{path}:{number}: not a rule: {line}")
        place = place.strip()
        rules[place] = set(allowed.split())
    return rules


def holder(rules, path):
    """The longest place of the rules that holds `path`, or None."""
    places = [place for place in rules if path == place or path.startswith(place + "/")]
    return max(places, key=len, default=None)


def breaches(top, rules):
    found = []
    sources = sorted(source for place in rules if (top / place).is_dir()
                     for source in (top / place).rglob("*") if source.suffix in SOURCE_SUFFIXES)
    for source in dict.fromkeys(sources):
        name = source.relative_to(top).as_posix()
        own = holder(rules, name)
        # A place may always include its own headers.
        allowed = rules[own] | {own}
        for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, header = match.groups()
            where = f"{name}:{number}: {header}"
            if kind == "<":
                if TOOLKIT_HEADER.match(header) and "Qt" not in allowed:
                    found.append(f"{where}: the toolkit is out of this folder's reach")
                continue
            # A bare name is a file of the source's own folder.
            included = header if "/" in header else f"{Path(name).parent.as_posix()}/{header}"
            place = holder(rules, included)
            if place not in allowed:
                found.append(f"{where}: {place or 'a folder outside the product'} is out of this folder's reach")
    return found


def main():
    top = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else HERE.parent.parent
    found = breaches(top, read_rules(HERE / "rules.txt"))
    for breach in found:
        print(breach)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
