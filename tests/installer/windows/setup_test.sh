#!/usr/bin/env bash
# The Windows setup under wine: makes two setups (1.0.15, and 1.0.16 with a large file so
# that it can be stopped while it unpacks) around stand-ins for cvn_launcher.exe that
# record every start (stand_in_launcher.c, built by the Windows lane), and runs them the
# way the self-update and a player do. Prints one line per check; exits non-zero when any
# fails. The Windows lane runs it in its wine prefix (WINEPREFIX, and WINE/WINESERVER for
# its wine); without WINEPREFIX it makes a throwaway prefix in WORK_DIR.
#
#   bash tests/installer/windows/setup_test.sh WORK_DIR STAND_IN_1.0.15 STAND_IN_1.0.16
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: setup_test.sh WORK_DIR STAND_IN_1.0.15 STAND_IN_1.0.16" >&2; exit 2; }
work=$(realpath -m "$1")
declare -A stand_in=([1.0.15]=$(realpath "$2") [1.0.16]=$(realpath "$3"))
cd "$(dirname "$0")/../../.."
rm -rf "$work"
mkdir -p "$work"

wine() { "${WINE:-wine}" "$@"; }
wineserver() { "${WINESERVER:-wineserver}" "$@"; }
for tool in "${WINE:-wine}" "${WINESERVER:-wineserver}" makensis; do
  command -v "$tool" >/dev/null || { echo "setup test: $tool is missing (bash scripts/setup)" >&2; exit 1; }
done

failures=0
check() { # description, then the command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# --- the setups ----------------------------------------------------------------------
for version in 1.0.15 1.0.16; do
  stage="$work/stage-$version"
  mkdir -p "$stage/qml/Halvora"
  cp "${stand_in[$version]}" "$stage/cvn_launcher.exe"
  echo "$version" >"$stage/version.txt"
  echo "module Halvora $version" >"$stage/qml/Halvora/qmldir"
done
# Zeros pack small and fast, and take the setup a second or two to unpack.
head -c 256M /dev/zero >"$work/stage-1.0.16/data.pak"
for version in 1.0.15 1.0.16; do
  bash scripts/package-windows "$work/stage-$version" "$work/out" "$version" >/dev/null 2>"$work/package.log" ||
    { cat "$work/package.log"; echo "setup test: making the $version setup failed" >&2; exit 1; }
done
setup15="$work/out/HalvoraGames-Setup-1.0.15.exe"
setup16="$work/out/HalvoraGames-Setup-1.0.16.exe"

# --- the prefix ----------------------------------------------------------------------
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k 2>/dev/null || true' EXIT
  wine wineboot -i >/dev/null 2>&1
  # Windows without a display: the null graphics driver still gives programs windows
  # and messages, which closing a running launcher needs.
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wineserver -w
fi

drive_c="$WINEPREFIX/drive_c"
install_windows='C:\Program Files\Halvora Games Test'
install_linux="$drive_c/Program Files/Halvora Games Test"
rm -rf "$install_linux" "$drive_c/CorvaneGames" # a lane prefix kept from an earlier run
record="$work/starts.txt"
export STAND_IN_RECORD='Z:'"${record//\//\\}"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\HalvoraGamesLauncher'

registry_value() { # key, value name: the value's data, or nothing
  wine reg query "$1" /v "$2" /reg:64 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
run_setup() { # setup, then switches; returns the setup's exit code
  local setup=$1
  shift
  local code=0
  wine "$setup" "$@" >/dev/null 2>&1 || code=$?
  return "$code"
}
exit_code_of() { "$@" && echo 0 || echo $?; }
log_lines_are_stamped() { # every line: a time stamp, then the message
  [ -s "$1" ] && ! tr -d '\r' <"$1" | grep -qvE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} .+$'
}
log_has() { tr -d '\r' <"$1" | grep -qF -- "$2"; }
same_files() { cmp -s "$1" "$2"; }
absent() { [ ! -e "$1" ]; }

# --- bad switches and folders ----------------------------------------------------------
log="$drive_c/bad-switch.log"
code=$(exit_code_of run_setup "$setup15" /VERYSILENT /BOGUS '/LOG=C:\bad-switch.log')
check "an unknown switch is refused with exit code 2 (got $code)" test "$code" -eq 2
check "the refusal names the switch in the log" log_has "$log" 'Setup failed: unknown switch: /BOGUS'
check "a refused setup installs nothing" absent "$install_linux"
code=$(exit_code_of run_setup "$setup15" /VERYSILENT '/DIR=relative\folder')
check "a relative /DIR is refused with exit code 2 (got $code)" test "$code" -eq 2

echo "not a folder" >"$drive_c/a-file"
log="$drive_c/dir-is-file.log"
code=$(exit_code_of run_setup "$setup15" /VERYSILENT /SUPPRESSMSGBOXES '/LOG=C:\dir-is-file.log' '/DIR=C:\a-file')
check "a /DIR that is a file fails with exit code 1 (got $code)" test "$code" -eq 1
check "the log says the folder is a file" log_has "$log" 'is a file, not a folder'

truncated="$work/out/truncated.exe"
head -c "$(($(stat -c %s "$setup15") / 2))" "$setup15" >"$truncated"
code=$(exit_code_of run_setup "$truncated" /VERYSILENT /SUPPRESSMSGBOXES "/DIR=$install_windows")
check "a truncated setup fails (exit code $code)" test "$code" -ne 0
check "a truncated setup installs nothing" absent "$install_linux"

# --- the self-update's install ---------------------------------------------------------
log="$drive_c/setup-1.0.15.log"
code=$(exit_code_of run_setup "$setup15" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /RELAUNCH=1 \
  '/LOG=C:\setup-1.0.15.log' "/DIR=$install_windows")
check "the silent install succeeds (exit code $code)" test "$code" -eq 0
for file in cvn_launcher.exe version.txt qml/Halvora/qmldir; do
  check "$file is installed as staged" same_files "$work/stage-1.0.15/$file" "$install_linux/$file"
done
check "the uninstaller is installed" test -f "$install_linux/uninstall.exe"
check "the log's lines are a time stamp and a message" log_lines_are_stamped "$log"
check "the log ends with the install" log_has "$log" "Halvora Games Launcher 1.0.15 installed"
check "Apps & features: display name" test "$(registry_value "$uninstall_key" DisplayName)" = "Halvora Games Launcher"
check "Apps & features: version" test "$(registry_value "$uninstall_key" DisplayVersion)" = "1.0.15"
check "Apps & features: publisher" test "$(registry_value "$uninstall_key" Publisher)" = "Halvora Games"
check "Apps & features: icon" test "$(registry_value "$uninstall_key" DisplayIcon)" = "$install_windows\\cvn_launcher.exe,0"
check "Apps & features: uninstall command" \
  test "$(registry_value "$uninstall_key" UninstallString)" = "\"$install_windows\\uninstall.exe\""
size=$(registry_value "$uninstall_key" EstimatedSize)
check "Apps & features: size in KB ($size)" test "$((size))" -gt 0
check "the Start-menu shortcut exists" \
  test -f "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Halvora Games Launcher.lnk"
wineserver -w
check "/RELAUNCH=1 started the installed launcher from its folder" \
  grep -qF "started 1.0.15 $install_windows\\cvn_launcher.exe in $install_windows" "$record"

# --- stopped while unpacking -------------------------------------------------------------
wine "$setup16" /VERYSILENT /SUPPRESSMSGBOXES "/DIR=$install_windows" >/dev/null 2>&1 &
setup_pid=$!
for _ in $(seq 1 500); do
  [ -e "$install_linux/.setup-new/data.pak" ] && break
  sleep 0.01
done
kill -9 "$setup_pid" 2>/dev/null || true
wait "$setup_pid" 2>/dev/null || true
wineserver -k 2>/dev/null || true
wineserver -w
check "the stopped setup was caught while unpacking" test -e "$install_linux/.setup-new"
check "a setup stopped while unpacking leaves the old launcher" same_files "$work/stage-1.0.15/version.txt" "$install_linux/version.txt"
check "... and its executable" same_files "$work/stage-1.0.15/cvn_launcher.exe" "$install_linux/cvn_launcher.exe"

# --- a setup that fails with /RELAUNCH=1 starts the launcher that was there -------------
rm -rf "$install_linux/.setup-new" # what the stopped setup left
echo "in the way" >"$install_linux/.setup-new" # the unpacking folder cannot be made
log="$drive_c/failed.log"
code=$(exit_code_of run_setup "$setup16" /VERYSILENT /SUPPRESSMSGBOXES /RELAUNCH=1 '/LOG=C:\failed.log' \
  "/DIR=$install_windows")
wineserver -w
check "a setup that cannot unpack fails with exit code 1 (got $code)" test "$code" -eq 1
check "its log ends with the reason" bash -c "tr -d '\r' <'$log' | grep 'Setup failed: ' | grep -q 'Cannot write'"
check "the launcher that was there is started again" \
  test "$(grep -cF "started 1.0.15 $install_windows\\cvn_launcher.exe" "$record")" -eq 2
check "... and is still the old one" same_files "$work/stage-1.0.15/cvn_launcher.exe" "$install_linux/cvn_launcher.exe"
rm -f "$install_linux/.setup-new"

# --- a second install over the first, with the launcher running ---------------------------
STAND_IN_STAY=1 wine "$install_windows\\cvn_launcher.exe" >/dev/null 2>&1 &
launcher_pid=$!
for _ in $(seq 1 200); do
  [ "$(grep -c "started" "$record")" -ge 3 ] && break
  sleep 0.05
done
log="$drive_c/setup-1.0.16.log"
code=$(exit_code_of run_setup "$setup16" /VERYSILENT /SUPPRESSMSGBOXES /CLOSEAPPLICATIONS '/LOG=C:\setup-1.0.16.log' \
  "/DIR=$install_windows")
check "the second install succeeds with the launcher running (exit code $code)" test "$code" -eq 0
check "the running launcher was closed" bash -c "! kill -0 $launcher_pid 2>/dev/null"
wait "$launcher_pid" 2>/dev/null || true
for file in cvn_launcher.exe version.txt data.pak qml/Halvora/qmldir; do
  check "$file is the new version's" same_files "$work/stage-1.0.16/$file" "$install_linux/$file"
done
check "the unpacking folder is gone" absent "$install_linux/.setup-new"
check "Apps & features shows the new version" test "$(registry_value "$uninstall_key" DisplayVersion)" = "1.0.16"
check "no relaunch without /RELAUNCH=1" test "$(grep -c "started" "$record")" -eq 3

# --- uninstall ---------------------------------------------------------------------------
# A game inside the launcher's folder, one in the default games folder, the player's data
# folder and an autostart entry, as a player would have them.
mkdir -p "$install_linux/Games/emberfall" "$drive_c/CorvaneGames/skyreach"
echo game >"$install_linux/Games/emberfall/game.pak"
echo game >"$drive_c/CorvaneGames/skyreach/game.pak"
data_folder=$(find "$drive_c/users" -maxdepth 3 -type d -path '*/AppData/Roaming' | head -n 1)/CorvaneGames
mkdir -p "$data_folder"
echo '{}' >"$data_folder/settings.json"
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v CorvaneGames /d x /f >/dev/null 2>&1
log="$drive_c/uninstall.log"
run_setup "$install_windows\\uninstall.exe" /VERYSILENT /SUPPRESSMSGBOXES '/LOG=C:\uninstall.log' || true
wineserver -w # the uninstaller runs on from a copy of itself
for file in cvn_launcher.exe version.txt data.pak qml uninstall.exe; do
  check "the uninstaller removed $file" absent "$install_linux/$file"
done
check "a game folder inside the launcher's folder is left" test -f "$install_linux/Games/emberfall/game.pak"
check "the default games folder is left" test -f "$drive_c/CorvaneGames/skyreach/game.pak"
check "the player's data folder is left" test -f "$data_folder/settings.json"
check "the Start-menu shortcut is removed" \
  absent "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Halvora Games Launcher.lnk"
check "the Apps & features entry is removed" bash -c "! wine reg query '$uninstall_key' /reg:64 >/dev/null 2>&1"
check "the autostart value is removed" \
  test -z "$(registry_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' CorvaneGames)"
check "the uninstall is logged" log_has "$log" "Halvora Games Launcher uninstalled"
echo "setup test: wine runs no task scheduler, so the autostart task's removal (schtasks /delete) is not checked here"

if [ "$failures" -ne 0 ]; then
  echo "setup test: $failures check(s) FAILED"
  exit 1
fi
echo "setup test: all checks passed"
