# Shared by scripts/test and scripts/demo: installs what is missing and builds.

PACKAGES=(cmake g++ make pkg-config python3 googletest libgtest-dev libg2c-dev libopenjp2-7-dev
          libpng-dev libeccodes-tools libeccodes-data libeccodes-dev libproj-dev proj-bin)

# install_missing [packages...]: the given packages, or PACKAGES.
install_missing() {
  local wanted=("$@")
  [ ${#wanted[@]} -gt 0 ] || wanted=("${PACKAGES[@]}")
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    # Another package installation may hold the lock: wait for it, at most
    # APT_LOCK_WAIT seconds (10 minutes unless set).
    local wait="-o DPkg::Lock::Timeout=${APT_LOCK_WAIT:-600}"
    $sudo apt-get $wait update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get $wait install -y -qq "${missing[@]}" >/dev/null
  fi
}

# build DIR [cmake options...]: configures and builds everything.
build() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$ROOT/$dir" "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j "$(nproc)"
}

# build_programs DIR: configures (options as they stand) and builds the programs only.
build_programs() {
  local dir=$1
  cmake -S "$ROOT" -B "$ROOT/$dir" >/dev/null
  cmake --build "$ROOT/$dir" -j "$(nproc)" --target TEMBRIAL32 VESKORALINE32 CORMADEL32
}
