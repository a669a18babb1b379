# Sourced by the installer tests: a scratch folder, the player's account, checks.
#
# The tests package the build the test run made (BUILD_DIR) with
# packaging/linux/make-installer. When they run as root, the player is the "nobody"
# account, so the per-user install really runs without root and file permissions
# really refuse (root would write through them).
set -uo pipefail

: "${BUILD_DIR:?BUILD_DIR names the build to package}"
: "${SOURCE_DIR:?SOURCE_DIR names the source tree}"
make_installer="$SOURCE_DIR/packaging/linux/make-installer"

scratch=$(mktemp -d /tmp/cvn-installer-test.XXXXXX)
chmod 755 "$scratch"
failures=0

cleanup_scratch() {
  chmod -R u+w "$scratch" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup_scratch EXIT

if [ "$(id -u)" -eq 0 ]; then
  player_uid=65534 player_gid=65534
  as_player() { setpriv --reuid="$player_uid" --regid="$player_gid" --clear-groups -- "$@"; }
else
  player_uid=$(id -u) player_gid=$(id -g)
  as_player() { "$@"; }
fi

# A new, empty home folder of the player's (and its own temporary folder).
new_home() {
  local home
  home=$(mktemp -d "$scratch/home.XXXXXX")
  mkdir -p "$home/tmp"
  chown -R "$player_uid:$player_gid" "$home"
  printf '%s\n' "$home"
}

# Runs COMMAND... as the player with HOME and TMPDIR in home, the XDG folders unset.
in_home() {
  local home=$1
  shift
  (cd "$home" && as_player env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" TMPDIR="$home/tmp" "$@")
}

# The two installers of this build, readable by the player: old_run (its own version,
# old_version) and new_run (the same programs presented as 1.0.16), in installers.
make_two_installers() {
  installers="$scratch/installers"
  old_run=$("$make_installer" --build "$BUILD_DIR" --out "$installers" --fast) || return 1
  new_run=$("$make_installer" --build "$BUILD_DIR" --out "$installers" --fast --present-as 1.0.16) || return 1
  old_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
  chmod -R a+rX "$installers"
}

# The install folder of a home, and the version its installed `cvn` answers.
root_of() { printf '%s\n' "$1/.local/share/HalvoraGames"; }
installed_version() { in_home "$1" "$(root_of "$1")/current/bin/cvn" --version 2>/dev/null; }

# Waits up to 120 s for COMMAND... to succeed (a start-up, a download and an install of
# the sanitizer build take several seconds each), looking every poll_every seconds
# (default 0.1).
wait_for() {
  local deadline=$((SECONDS + 120))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep "${poll_every:-0.1}"
  done
}

check() {
  local what=$1
  shift
  if "$@" >/dev/null; then
    printf 'ok   %s\n' "$what"
  else
    printf 'FAIL %s\n' "$what"
    failures=$((failures + 1))
  fi
}

# An expected value of "!0" stands for any status but 0.
check_equal() {
  local what=$1 expected=$2 actual=$3
  if [ "$expected" = "$actual" ] || { [ "$expected" = '!0' ] && [ "$actual" != 0 ]; }; then
    printf 'ok   %s\n' "$what"
  else
    printf 'FAIL %s\n     expected: %s\n     actual:   %s\n' "$what" "$expected" "$actual"
    failures=$((failures + 1))
  fi
}

check_contains() {
  local what=$1 needle=$2 haystack=$3
  case "$haystack" in
    *"$needle"*) printf 'ok   %s\n' "$what" ;;
    *) printf 'FAIL %s\n     expected to contain: %s\n     actual: %s\n' "$what" "$needle" "$haystack"
       failures=$((failures + 1)) ;;
  esac
}

finish() {
  if [ "$failures" -ne 0 ]; then
    printf '%d check(s) failed\n' "$failures"
    exit 1
  fi
  printf 'all checks passed\n'
}

# The package tests: makes the Debian package of COMPONENT from this build with CPack and
# installs it with apt-get as PACKAGE (in the variable deb_file); it is purged again when
# the test ends, after any command in on_purge. Installing needs root: without it, or
# when the machine already has the package, the test is skipped (exit 77), saying why.
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"; }
install_package_from_build() {
  local component=$1
  installed_package=$2
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing $installed_package needs root (the CI runs this test as root)"
    exit 77
  fi
  if dpkg-query -W -f='${Status}' "$installed_package" 2>/dev/null | grep -q 'install ok installed'; then
    echo "SKIP: $installed_package is already installed on this machine; the test leaves that install alone"
    exit 77
  fi
  trap 'eval "${on_purge:-}"; apt_get purge "$installed_package" >/dev/null 2>&1; cleanup_scratch' EXIT
  (cd "$BUILD_DIR" && cpack -G DEB -D CPACK_COMPONENTS_ALL="$component" -B "$scratch/deb" >"$scratch/cpack.out" 2>&1) \
    || { cat "$scratch/cpack.out"; exit 1; }
  deb_file=$(ls "$scratch"/deb/"${installed_package}"_*.deb)
  chmod -R a+rX "$scratch/deb"
  apt_get install "$deb_file" >"$scratch/apt.out" 2>&1 || { cat "$scratch/apt.out"; exit 1; }
}
owner_and_mode() { stat -c '%U:%G %a' "$1"; }
