#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests, no benchmarks)
# in Release into build/ and starts Morvelan with the given files (STL models
# or .3dt projects).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$here"
  . scripts/deps.sh
  morvelan_ensure_packages
  morvelan_build morvelan
)
# Started from the caller's folder, so relative file names keep their meaning.
exec "$here/build/morvelan" "$@"
