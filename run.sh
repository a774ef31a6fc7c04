#!/usr/bin/env bash
# Installs what is missing, builds the release program and runs it with the
# given arguments in the caller's current folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/setup.sh"
# Ninja itself re-runs the configuration when a build file changed.
[ -f "$here/build/release/build.ninja" ] || (cd "$here" && cmake --preset release >/dev/null)
cmake --build "$here/build/release" --target kestle-bv
exec "$here/build/release/kestle-bv" "$@"
