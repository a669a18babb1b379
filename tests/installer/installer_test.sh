#!/usr/bin/env bash
# The Linux installer, made from this build and run as the player: a fresh install,
# an update over it with the previous version kept and a rollback, a setup killed
# halfway, a failed update that starts the old launcher again, refused switches and folders, a read-only home, and an uninstall that
# leaves the player's games and data alone.
source "$(dirname "$0")/lib.sh"

make_two_installers || exit 1

link_version() { readlink "$(root_of "$1")/$2" | sed 's|^versions/||; s|-[0-9]*-[0-9]*$||'; }
version_folders() { find "$(root_of "$1")/versions" -mindepth 1 -maxdepth 1 | wc -l; }

fresh_install() {
  local home log
  home=$(new_home)
  log="$home/setup.log"
  in_home "$home" "$old_run" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /LOG="$log" >"$home/out" 2>&1
  check_equal "fresh install: exit status" 0 $?
  check_equal "fresh install: the launcher runs" "cvn $old_version" "$(installed_version "$home")"
  local entry="$home/.local/share/applications/halvora-games.desktop"
  check_contains "fresh install: the desktop entry starts the current version" \
    "Exec=\"$(root_of "$home")/current/bin/cvn_launcher\"" "$(cat "$entry" 2>/dev/null)"
  check "fresh install: the icons" test -s "$home/.local/share/icons/hicolor/scalable/apps/halvora-games.svg" \
    -a -s "$home/.local/share/icons/hicolor/128x128/apps/halvora-games.png"
  check "fresh install: owned by the player" test "$(stat -c %u "$(root_of "$home")/current/bin/cvn")" = "$player_uid"
  check "fresh install: every log line starts with a time stamp" \
    bash -c '! grep -Evq "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} " "$1"' _ "$log"
  check_equal "fresh install: the log ends with the outcome" "Installation finished: $old_version" \
    "$(tail -n 1 "$log" | cut -d' ' -f3-)"
}

# The self-update names the folder of the running program, as the new version's setup
# is given it; the update lands beside it and the old one is kept for a rollback.
update_and_roll_back() {
  local home root program_folder
  home=$(new_home)
  root=$(root_of "$home")
  in_home "$home" "$old_run" /VERYSILENT >/dev/null 2>&1
  program_folder=$(dirname "$(readlink -f "$root/current/bin/cvn_launcher")")
  in_home "$home" "$new_run" /VERYSILENT /DIR="$program_folder" >"$home/out" 2>&1
  check_equal "update: exit status" 0 $?
  check_equal "update: the new version runs" "cvn 1.0.16" "$(installed_version "$home")"
  check_equal "update: the old version is kept" "$old_version" "$(link_version "$home" previous)"
  in_home "$home" "$old_run" /VERYSILENT >/dev/null 2>&1
  in_home "$home" "$new_run" /VERYSILENT >/dev/null 2>&1
  check_equal "update: only the current and the previous version stay" 2 "$(version_folders "$home")"
  in_home "$home" "$root/current/setup" --rollback >/dev/null 2>&1
  check_equal "rollback: exit status" 0 $?
  check_equal "rollback: the previous version runs" "cvn $old_version" "$(installed_version "$home")"
  check_equal "rollback: the version rolled back from is kept" "1.0.16" "$(link_version "$home" previous)"
}

# Killed while it copies the new files: the old launcher still runs, and the next setup
# clears what the killed one left and succeeds.
killed_setup() {
  local home root pid
  home=$(new_home)
  root=$(root_of "$home")
  in_home "$home" "$old_run" /VERYSILENT >/dev/null 2>&1
  # In a session of its own, whose id the setup's first process writes down.
  in_home "$home" setsid bash -c 'echo $$ >"$HOME/session"; exec "$0" "$@"' "$new_run" /VERYSILENT >/dev/null 2>&1 &
  pid=$!
  poll_every=0.01 wait_for compgen -G "$root/versions/.staging-*"
  pkill -KILL -s "$(cat "$home/session")"
  wait $pid 2>/dev/null
  check "killed setup: it was stopped while copying" compgen -G "$root/versions/.staging-*"
  check_equal "killed setup: the old launcher still runs" "cvn $old_version" "$(installed_version "$home")"
  in_home "$home" "$new_run" /VERYSILENT >/dev/null 2>&1
  check_equal "killed setup: the next setup succeeds" "cvn 1.0.16" "$(installed_version "$home")"
  check "killed setup: nothing is left behind" bash -c '! compgen -G "$1/versions/.staging-*"' _ "$root"
}

# A setup the self-update started (/RELAUNCH=1) that fails before the launcher that
# started it has ended (on a busy machine that launcher takes a moment to go): it waits
# for that launcher to end and then starts the installed one, which would otherwise be
# refused as a second copy, leaving the player with none once the first had gone.
failed_update_relaunches_once_the_old_launcher_is_gone() {
  local home root broken ending
  home=$(new_home)
  root=$(root_of "$home")
  in_home "$home" "$old_run" /VERYSILENT >/dev/null 2>&1
  "$new_run" --noexec --quiet --target "$scratch/broken-payload" >/dev/null 2>&1
  rm -f "$scratch/broken-payload/lib/libcvnapp.so" # the new launcher cannot start
  broken=$("$make_installer" --payload "$scratch/broken-payload" --out "$scratch/broken" --fast) || {
    failures=$((failures + 1))
    return
  }
  chmod -R a+rX "$scratch/broken"
  # The launcher still ending: any program of the install folder counts as one.
  install -o "$player_uid" -g "$player_gid" /bin/sleep "$root/versions/ending-launcher"
  in_home "$home" "$root/versions/ending-launcher" 2 &
  ending=$!
  in_home "$home" "$broken" /VERYSILENT /RELAUNCH=1 >/dev/null 2>&1
  check_equal "failed update: exit status" 1 $?
  wait "$ending"
  launcher_of_current() {
    local target proc
    target=$(readlink -f "$root/current/bin/cvn_launcher")
    for proc in /proc/[0-9]*; do
      [ "$(readlink "$proc/exe" 2>/dev/null)" = "$target" ] && printf '%s\n' "${proc#/proc/}"
    done
  }
  current_launcher_runs() { [ -n "$(launcher_of_current)" ]; }
  check "failed update: the installed launcher runs again once the old one has ended" wait_for current_launcher_runs
  kill $(launcher_of_current) 2>/dev/null
  rm -f "$root/versions/ending-launcher"
}

# Each refused case: the exit status, a message naming the fault, and the installed
# launcher as it was.
refused_setups() {
  local home root
  home=$(new_home)
  root=$(root_of "$home")
  in_home "$home" "$old_run" /VERYSILENT >/dev/null 2>&1
  : >"$home/a-file"
  mkdir "$home/locked" && chmod 555 "$home/locked"
  head -c 1000000 "$new_run" >"$installers/truncated.run" && chmod 755 "$installers/truncated.run"
  local cases=(
    "unknown switch|2|unknown switch: /SILENTLY|$new_run /VERYSILENT /SILENTLY"
    "relative /DIR|2|/DIR needs an absolute folder path|$new_run /VERYSILENT /DIR=games"
    "/DIR is a file|1|the install folder is not a folder: $home/a-file|$new_run /VERYSILENT /DIR=$home/a-file"
    "/DIR not writable|1|cannot create the install folder $home/locked/launcher|$new_run /VERYSILENT /DIR=$home/locked/launcher"
    "/DIR a read-only folder|1|cannot write to the install folder $home/locked|$new_run /VERYSILENT /DIR=$home/locked"
    "truncated installer|!0||$installers/truncated.run /VERYSILENT"
  )
  local entry what status message command out actual
  for entry in "${cases[@]}"; do
    IFS='|' read -r what status message command <<<"$entry"
    out=$(in_home "$home" $command 2>&1)
    actual=$?
    check_equal "$what: exit status" "$status" "$actual"
    [ -z "$message" ] || check_contains "$what: the message" "setup: $message" "$out"
    check_equal "$what: the installed launcher still runs" "cvn $old_version" "$(installed_version "$home")"
  done
  check "refused setups: nothing was unpacked" test "$(version_folders "$home")" -eq 1
}

read_only_home() {
  local home out
  home=$(new_home)
  chmod 555 "$home"
  out=$(in_home "$home" "$old_run" /VERYSILENT 2>&1)
  check_equal "read-only home: exit status" 1 $?
  check_contains "read-only home: the message" "setup: cannot create the install folder $home/.local/share/HalvoraGames" "$out"
  chmod 755 "$home"
}

uninstall_keeps_games_and_data() {
  local home root
  home=$(new_home)
  root=$(root_of "$home")
  in_home "$home" "$old_run" /VERYSILENT >/dev/null 2>&1
  in_home "$home" "$new_run" /VERYSILENT >/dev/null 2>&1
  in_home "$home" mkdir -p "$home/CorvaneGames/emberfall" "$home/.local/share/CorvaneGames" \
    "$root/Games/skyreach" "$home/.config/autostart"
  in_home "$home" touch "$home/CorvaneGames/emberfall/Emberfall.pak" "$home/.local/share/CorvaneGames/settings.json" \
    "$root/Games/skyreach/Skyreach.pak" "$home/.config/autostart/corvanegames-launcher.desktop"
  in_home "$home" "$root/current/setup" --uninstall >"$home/out" 2>&1
  check_equal "uninstall: exit status" 0 $?
  check "uninstall: the launcher's files are gone" test ! -e "$root/current" -a ! -e "$root/previous" -a ! -e "$root/versions"
  check "uninstall: the desktop entry and icons are gone" test ! -e "$home/.local/share/applications/halvora-games.desktop" \
    -a ! -e "$home/.local/share/icons/hicolor/scalable/apps/halvora-games.svg"
  check "uninstall: the autostart entry is gone" test ! -e "$home/.config/autostart/corvanegames-launcher.desktop"
  check "uninstall: the game folders stay" test -f "$home/CorvaneGames/emberfall/Emberfall.pak" \
    -a -f "$root/Games/skyreach/Skyreach.pak"
  check "uninstall: the data folder stays" test -f "$home/.local/share/CorvaneGames/settings.json"
  out=$(in_home "$home" "$new_run" -- --uninstall 2>&1)
  check_equal "uninstall again: exit status" 1 $?
  check_contains "uninstall again: the message" "setup: no launcher is installed in $root" "$out"
}

fresh_install
update_and_roll_back
killed_setup
failed_update_relaunches_once_the_old_launcher_is_gone
refused_setups
read_only_home
uninstall_keeps_games_and_data
finish
