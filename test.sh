#!/usr/bin/env bash
# Installs what is missing, builds and runs every test under a virtual display.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
morvelan_ensure_packages
morvelan_ensure_test_locale
morvelan_build
runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=xcb
cd build
xvfb-run -a -s "-screen 0 1280x800x24" ctest -j"$(nproc)" --output-on-failure "$@"
