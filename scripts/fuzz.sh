#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan, UBSan, libFuzzer) and runs them.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   each target for SECONDS (default 20)
#   scripts/fuzz.sh --ci [TARGET...]        each target for a fixed number of
#                                           inputs from a fixed seed: the same
#                                           inputs however busy the machine is
# New inputs go to a scratch folder; the committed seeds in fuzz/corpus stay as
# they are. Any crash, leak, hang (an input over 10 s) or broken check fails
# the run; the input is left in build-fuzz/findings/ and copied to
# fuzz/regressions/TARGET/, which test_fuzz_replay replays from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=time
seconds=20
if [ "${1:-}" = --ci ]; then
  mode=runs
  shift
elif [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds="$1"
  shift
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(stl ini cisla davka simulace projekt)

# Inputs per target in --ci mode: about what 20 s gave on an 8-core machine.
declare -A runs=([stl]=25000 [ini]=25000 [cisla]=1500000 [davka]=4000 [simulace]=20000 [projekt]=600000)
seed=20261216

. scripts/deps.sh
morvelan_ensure_packages $MORVELAN_TEST_PACKAGES

CC=clang CXX=clang++ morvelan_configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVELAN_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(morvelan_jobs)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
findings="$PWD/build-fuzz/findings"
mkdir -p "$findings"
status=0
for t in "${targets[@]}"; do
  if [ -z "${runs[$t]:-}" ]; then
    echo "unknown fuzz target: $t" >&2
    exit 2
  fi
  scratch="$(mktemp -d)"
  seeds=("fuzz/corpus/$t")
  [ "$t" = stl ] && seeds+=(tests/fixtures/stl)
  [ -d "fuzz/regressions/$t" ] && seeds+=("fuzz/regressions/$t")
  if [ "$mode" = runs ]; then
    limit=(-runs="${runs[$t]}" -seed="$seed")
    echo "== fuzz_$t: ${runs[$t]} inputs, seed $seed"
  else
    limit=(-max_total_time="$seconds")
    echo "== fuzz_$t: ${seconds} s"
  fi
  dict=(); [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  rm -f "$findings/$t-"*
  if ! build-fuzz/fuzz/fuzz_$t "${dict[@]}" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/$t-" "$scratch" "${seeds[@]}" >"build-fuzz/fuzz_$t.log" 2>&1; then
    status=1
    grep -E "ERROR|SUMMARY|fuzz property|runtime error|Test unit written" "build-fuzz/fuzz_$t.log" || tail -30 "build-fuzz/fuzz_$t.log"
    for f in "$findings/$t-"*; do
      [ -f "$f" ] || continue
      mkdir -p "fuzz/regressions/$t"
      cp "$f" "fuzz/regressions/$t/"
      echo "kept as fuzz/regressions/$t/$(basename "$f")"
    done
  fi
  grep -E "^stat::number_of_executed_units|^stat::new_units_added|Done [0-9]+ runs" "build-fuzz/fuzz_$t.log" || true
  rm -rf "$scratch"
done
exit $status
