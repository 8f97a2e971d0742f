#!/usr/bin/env bash
# Installs what is missing, builds the headless pipeline driver alone in
# Release into build/ and runs it with the given arguments.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
(
  cd "$here"
  . scripts/deps.sh
  morvelan_ensure_packages >&2
  morvelan_build morvelan-pipeline >&2
)
# Started from the caller's folder, so relative file names keep their meaning.
exec "$here/build/bench/morvelan-pipeline" "$@"
