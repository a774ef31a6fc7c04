#!/usr/bin/env bash
# The same set-up as run.sh, then the whole suite: the layout of the sources,
# the release build with warnings as errors, then the sanitizer build (without
# the long validations and the real-window tests, which the release build
# covers).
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

# The sources as .clang-format lays them out; what differs is listed.
find app bench candidates cpuid judge listing measure platform record session sysinfo tests -name '*.cpp' -o -name '*.h' |
    sort | xargs clang-format --dry-run -Werror

# The release build, stopped by any warning, lands where run.sh puts it.
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset release -j"$jobs"

cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug -j"$jobs" -LE 'slow|e2e'
