# Sourced by run.sh and test.sh: installs the Debian packages that are missing.
MORVELAN_PACKAGES="cmake g++ make ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-translations-l10n libgl-dev libgl1-mesa-dev libgl1-mesa-dri libglm-dev fonts-dejavu-core
  xvfb xauth libgtest-dev libgmock-dev libbenchmark-dev locales libx11-dev libxcb1-dev"
# Only test.sh needs these: the fuzz targets are built with clang and libFuzzer.
MORVELAN_TEST_PACKAGES="clang libclang-rt-dev"

morvelan_ensure_packages() {
  local missing=() p
  # One query for all of them: a start with nothing to install stays quick.
  local installed
  installed="$(dpkg-query -W -f='${Package} ${Status}\n' $MORVELAN_PACKAGES "$@" 2>/dev/null | awk '$NF == "installed" {print $1}' || true)"
  for p in $MORVELAN_PACKAGES "$@"; do
    grep -qxF "$p" <<<"$installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# A locale whose decimal separator is a comma, for the locale-independence tests.
morvelan_ensure_test_locale() {
  locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf-\?8$' && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if [ -f /etc/locale.gen ]; then
    $sudo sed -i 's/^# *\(cs_CZ.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^cs_CZ.UTF-8 UTF-8' /etc/locale.gen || echo 'cs_CZ.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen >/dev/null
}

# Parallel build jobs: MORVELAN_JOBS, or one per core.
morvelan_jobs() { echo "${MORVELAN_JOBS:-$(nproc)}"; }

# Configures build folder DIR with Ninja and the given cache entries. A folder
# left by another generator is configured anew.
morvelan_configure() {
  local dir="$1"; shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S . -B "$dir" -G Ninja "$@"
}

# Builds in Release into build/: the named targets, or everything. A folder
# already configured is not configured again: the build itself reruns CMake
# when a CMakeLists.txt changed.
morvelan_build() {
  if [ ! -f build/CMakeCache.txt ] || ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' build/CMakeCache.txt \
     || ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' build/CMakeCache.txt; then
    morvelan_configure build -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build build -j"$(morvelan_jobs)" ${1:+--target "$@"}
}
