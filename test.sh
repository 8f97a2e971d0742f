#!/usr/bin/env bash
# Installs what is missing, builds and runs every test under a virtual display,
# then runs the toolkit-free tests once more under AddressSanitizer.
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
(cd build && xvfb-run -a -s "-screen 0 1280x800x24" ctest -j"$(nproc)" --output-on-failure "$@")

# Out-of-bounds reads and use-after-free in the file readers, the kernel and
# the core show up here even when the results happen to look right.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVELAN_ASAN=ON -DMORVELAN_GUI=OFF -DMORVELAN_BENCH=OFF
cmake --build build-asan -j"$(morvelan_jobs)"
(cd build-asan && ctest -j"$(nproc)" --output-on-failure "$@")
