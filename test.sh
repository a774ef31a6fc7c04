#!/usr/bin/env bash
# The same set-up as run.sh, then the whole suite: the release build, then the
# sanitizer build (without the long validations and the real-window tests,
# which the release build covers).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/setup.sh" --test
cd "$here"
export QT_QPA_PLATFORM=offscreen
# Qt makes a runtime folder in the temporary folder when none is set; the
# suite's own goes with it.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
    export XDG_RUNTIME_DIR
fi
jobs=$(nproc)

cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release -j"$jobs"

cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug -j"$jobs" -LE 'slow|e2e'
