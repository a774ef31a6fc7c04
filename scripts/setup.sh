#!/usr/bin/env bash
# Installs the packages the build needs (and with --test those the suite
# needs), with sudo when not root; does nothing when everything is there.
set -euo pipefail
packages=(g++-multilib cmake ninja-build qt6-base-dev:i386 qt6-base-dev-tools
          libgl-dev:i386 libgtest-dev:i386 libgmock-dev:i386)
packages+=(nlohmann-json3-dev) # header-only: reads and writes every JSON document
packages+=(libcapstone-dev:i386) # the disassembler of the code listings
packages+=(fonts-dejavu-extra) # the condensed face of the windows
# The Insight window's chart and its SVG export; Qt Charts' CMake package
# needs Qt OpenGL's, which its Debian package does not pull in.
packages+=(qt6-charts-dev:i386 qt6-svg-dev:i386 libqt6opengl6-dev:i386)
packages+=(dpkg-dev file)      # cpack -G DEB reads the program's library needs with them
if [ "${1:-}" = "--test" ]; then
    packages+=(xvfb xdotool imagemagick libc6-dbg:i386 valgrind clang-format)
    packages+=(poppler-utils) # reads back the text of printed reports
    packages+=(lintian)       # Debian's checks of the package
    # a print server of the tests' own with a PDF printer, the launcher check
    packages+=(cups cups-client cups-ipp-utils printer-driver-cups-pdf desktop-file-utils python3)
    packages+=(python3-pytest) # runs the end-to-end, command-line and package tests
    packages+=(ansible-core ansible-lint) # the fleet playbook's tests
fi
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
