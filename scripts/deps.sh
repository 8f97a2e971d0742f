# Sourced by run.sh and test.sh: installs the Debian packages that are missing.
MORVELAN_PACKAGES="cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-translations-l10n libgl-dev libgl1-mesa-dev libgl1-mesa-dri libglm-dev fonts-dejavu-core
  xvfb xauth libgtest-dev libgmock-dev libbenchmark-dev locales"
# Only test.sh needs these: the fuzz targets are built with clang and libFuzzer.
MORVELAN_TEST_PACKAGES="clang libclang-rt-dev"

morvelan_ensure_packages() {
  local missing=() p
  for p in $MORVELAN_PACKAGES "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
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

# Builds in Release into build/: the named targets, or everything.
morvelan_build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  cmake --build build -j"$(morvelan_jobs)" ${1:+--target "$@"}
}
