#!/usr/bin/env bash
# Installs what is missing, builds and runs every test under a virtual display,
# runs them all once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# then runs each fuzz target over a fixed number of inputs (scripts/fuzz.sh --ci).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
morvelan_ensure_packages $MORVELAN_TEST_PACKAGES
morvelan_ensure_test_locale
morvelan_build
runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=xcb
(cd build && xvfb-run -a -s "-screen 0 1280x800x24" ctest -j"$(nproc)" --output-on-failure "$@")

# Out-of-bounds reads, use-after-free, leaks and undefined behaviour (float to
# integer overflow included) show up here even when the results look right.
# The first report stops the test.
morvelan_configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVELAN_ASAN=ON -DMORVELAN_BENCH=OFF
cmake --build build-asan -j"$(morvelan_jobs)"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
(cd build-asan && xvfb-run -a -s "-screen 0 1280x800x24" ctest -j"$(nproc)" --output-on-failure "$@")

# Each fuzz target for a fixed number of inputs from a fixed seed, so a run
# does not depend on how busy the machine is; a crash, leak, hang or broken
# check fails.
scripts/fuzz.sh --ci
echo "All three passes passed."
