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
# Two --ci runs of the same checkout in the same folder give the same run
# (see run_target).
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

asan_options="${ASAN_OPTIONS:-detect_leaks=1}"
# Without address randomization where the system allows it: see run_target.
fixed_addresses=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed_addresses=(setarch "$(uname -m)" -R)
else
  echo "note: addresses stay randomized here, so two runs of the same inputs may differ" >&2
fi

# Runs fuzz target $1 with the remaining arguments so that the same inputs
# give the same run. The fuzzer learns from the values the target compares,
# pointers and stack addresses among them, so the process gets fixed
# addresses and the same environment and arguments every time (relative
# paths, folders of fixed names that start empty, no process number in any
# name); the seeds are read in the order of their names, not of the folder
# listing; and the output folder is not reloaded during the run.
run_target() {
  local t="$1"; shift
  local scratch="build-fuzz/scratch/$t" work="build-fuzz/work/$t" list="build-fuzz/seeds-$t.txt"
  rm -rf "$scratch" "$work"
  mkdir -p "$scratch" "$work"
  local -a seeds=("fuzz/corpus/$t")
  [ "$t" = stl ] && seeds+=(tests/fixtures/stl)
  [ -d "fuzz/regressions/$t" ] && seeds+=("fuzz/regressions/$t")
  if find "${seeds[@]}" -type f -name '*,*' | grep -q .; then
    echo "a seed's name holds a comma, which the seed list cannot take: $(find "${seeds[@]}" -type f -name '*,*')" >&2
    return 2
  fi
  # One line without a line break: the fuzzer would take it into the last name.
  printf '%s' "$(find "${seeds[@]}" -type f | LC_ALL=C sort | paste -sd, -)" >"$list"
  local -a dict=(); [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  env -i PATH=/usr/bin:/bin ASAN_OPTIONS="$asan_options" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    MORVELAN_FUZZ_WORKDIR="$work" "${fixed_addresses[@]}" build-fuzz/fuzz/fuzz_"$t" "${dict[@]}" "$@" \
    -reload=0 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t-" \
    -seed_inputs=@"$list" "$scratch"
}

findings=build-fuzz/findings
mkdir -p "$findings"
status=0
for t in "${targets[@]}"; do
  if [ -z "${runs[$t]:-}" ]; then
    echo "unknown fuzz target: $t" >&2
    exit 2
  fi
  if [ "$mode" = runs ]; then
    limit=(-runs="${runs[$t]}" -seed="$seed")
    echo "== fuzz_$t: ${runs[$t]} inputs, seed $seed"
  else
    limit=(-max_total_time="$seconds")
    echo "== fuzz_$t: ${seconds} s"
  fi
  rm -f "$findings/$t-"*
  if ! run_target "$t" "${limit[@]}" >"build-fuzz/fuzz_$t.log" 2>&1; then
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
  rm -rf "build-fuzz/scratch/$t" "build-fuzz/work/$t"
done
exit $status
