#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan, UBSan, libFuzzer) and runs each for
# a fixed time: scripts/fuzz.sh [seconds per target, default 20] [targets...].
# New inputs go to a scratch folder; the committed seeds in fuzz/corpus stay as
# they are. Any crash, leak, hang (an input over 10 s) or broken check fails
# the run and leaves the input in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(stl ini cisla davka simulace projekt)
. scripts/deps.sh
morvelan_ensure_packages $MORVELAN_TEST_PACKAGES

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVELAN_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(morvelan_jobs)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
findings="$PWD/build-fuzz/findings"
mkdir -p "$findings"
status=0
for t in "${targets[@]}"; do
  scratch="$(mktemp -d)"
  seeds=("fuzz/corpus/$t")
  [ "$t" = stl ] && seeds+=(tests/fixtures/stl)
  [ -d "fuzz/regressions/$t" ] && seeds+=("fuzz/regressions/$t")
  echo "== fuzz_$t: ${seconds} s"
  dict=(); [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  if ! build-fuzz/fuzz/fuzz_$t "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/$t-" "$scratch" "${seeds[@]}" >"build-fuzz/fuzz_$t.log" 2>&1; then
    status=1
    grep -E "ERROR|SUMMARY|fuzz property|runtime error|Test unit written" "build-fuzz/fuzz_$t.log" || tail -30 "build-fuzz/fuzz_$t.log"
  fi
  grep -E "^stat::number_of_executed_units|^stat::new_units_added|Done [0-9]+ runs" "build-fuzz/fuzz_$t.log" || true
  rm -rf "$scratch"
done
exit $status
