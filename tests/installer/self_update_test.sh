#!/usr/bin/env bash
# The self-update end to end on Linux: the launcher of this build, installed by its
# installer into a player's home, finds a mandatory offer of 1.0.16 on cvn-service
# (the same programs with a version stamp), downloads and verifies the installer,
# starts it and ends; the installer replaces it and starts it; the new launcher
# reports the update as completed and the service records it. Then an installer
# altered after signing (never started) and an installer that fails (1.0.15 stays,
# reports the failure with the setup log's digest and does not retry within the hour).
source "$(dirname "$0")/lib.sh"

make_two_installers || exit 1

# The service, with its demo data, on a free loopback port.
service_data="$scratch/service"
"$BUILD_DIR/bin/cvn-service" --data "$service_data" --demo --request-log "$scratch/requests.log" \
  >"$scratch/service.out" 2>&1 &
service_pid=$!
stop_everything() {
  stop_launchers_in "$scratch"
  kill "$service_pid" 2>/dev/null
  wait "$service_pid" 2>/dev/null
  cleanup_scratch
}
trap stop_everything EXIT

any_alive() {
  local pid
  for pid; do kill -0 "$pid" 2>/dev/null && return 0; done
  return 1
}

# Launchers of ours: their program lies in an install folder below folder.
stop_launchers_in() {
  local proc exe pids=()
  for proc in /proc/[0-9]*; do
    exe=$(readlink "$proc/exe" 2>/dev/null) || continue
    case "$exe" in "$1"/*/versions/*) pids+=("${proc#/proc/}") ;; esac
  done
  [ ${#pids[@]} -eq 0 ] && return 0
  kill -TERM "${pids[@]}" 2>/dev/null
  local tries=0
  while any_alive "${pids[@]}" && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  kill -KILL "${pids[@]}" 2>/dev/null
  return 0
}

wait_for test -s "$service_data/service.json" || { echo "cvn-service did not start"; cat "$scratch/service.out"; exit 1; }
service_value() { sed -n "s/.*\"$1\": *\"\([^\"]*\)\".*/\1/p" "$service_data/service.json"; }
service_base=$(service_value serviceBase)
download_base=$(service_value downloadBase)
public_key=$(service_value publicKey)
cp "$(service_value caFile)" "$scratch/ca.pem" && chmod 644 "$scratch/ca.pem"
mkdir -p "$service_data/content/launcher"
instance_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# Offers file (as served under the name the offer gives) as mandatory version 1.0.16,
# signed over the size and SHA-256 of signed_file.
offer() {
  local served=$1 signed_file=$2 name
  name=$(basename "$served")
  cp "$served" "$service_data/content/launcher/$name"
  "$BUILD_DIR/bin/cvn-service" admin --data "$service_data" offer-launcher --version 1.0.16 --mandatory \
    --url https://example.com/get --installer-url "$download_base/launcher/$name" \
    --sha256 "$(sha256sum "$signed_file" | cut -d' ' -f1)" --size "$(stat -c %s "$signed_file")" >/dev/null
}

# A player's home with 1.0.15 installed, and its launcher started offscreen.
home_with_old_launcher() {
  local home
  home=$(new_home)
  in_home "$home" "$old_run" /VERYSILENT >/dev/null 2>&1 || { echo "the 1.0.15 installer failed" >&2; return 1; }
  printf '%s\n' "$home"
}

start_launcher() {
  local home=$1
  in_home "$home" env QT_QPA_PLATFORM=offscreen CVN_SERVICE_BASE="$service_base" CVN_DOWNLOAD_BASE="$download_base" \
    CVN_CA_FILE="$scratch/ca.pem" CVN_PUBLIC_KEY="$public_key" CVN_INSTANCE_PORT="$instance_port" \
    CVN_VAULT_DIR="$home/vault" CVN_DEBUG_LOG="$home/debug.log" \
    setsid "$(root_of "$home")/current/bin/cvn_launcher" >/dev/null 2>&1 </dev/null &
}

update_folder() { printf '%s\n' "$1/tmp/CorvaneGamesUpdate"; }
self_update_reports() { sqlite3 "$service_data/service.db" "SELECT body FROM diagnostics WHERE body LIKE '%\"selfupdate\"%' ORDER BY id"; }
reported() { [ "$(self_update_reports | grep -c "\"outcome\":\"$1\"")" -ge "$2" ]; }
running_version() {
  local proc exe
  for proc in /proc/[0-9]*; do
    exe=$(readlink "$proc/exe" 2>/dev/null) || continue
    case "$exe" in "$(root_of "$1")"/versions/*/bin/cvn_launcher) basename "$(dirname "$(dirname "$exe")")" | cut -d- -f1 ;; esac
  done
}
debug_says() { grep -qF "$2" "$1/debug.log"; }

update_to_the_new_version() {
  local home
  home=$(home_with_old_launcher) || { failures=$((failures + 1)); return; }
  offer "$new_run" "$new_run"
  start_launcher "$home"
  check "update: the new launcher reports the update" wait_for reported completed 1
  check_equal "update: the installed launcher is the new version" "cvn 1.0.16" "$(installed_version "$home")"
  check_equal "update: the new version is running" "1.0.16" "$(running_version "$home")"
  check_contains "update: the service recorded the outcome" \
    '{"kind":"selfupdate","launcher":"1.0.16","build":"1.0.16","outcome":"completed"' "$(self_update_reports)"
  check_equal "update: the setup log ends with the relaunch" "Started the launcher" \
    "$(tail -n 1 "$(update_folder "$home")/setup-1.0.16.log" | cut -d' ' -f3-)"
  check "update: the record of the attempt is gone" test ! -e "$home/.local/share/CorvaneGames/self_update.json"
  check_equal "update: the old version is kept for a rollback" "$old_version" \
    "$(readlink "$(root_of "$home")/previous" | sed 's|^versions/||' | cut -d- -f1)"
  stop_launchers_in "$home"
}

altered_installer_never_runs() {
  local home altered="$scratch/altered/HalvoraGames-Setup-1.0.16.run"
  home=$(home_with_old_launcher) || { failures=$((failures + 1)); return; }
  mkdir -p "$(dirname "$altered")"
  cp "$new_run" "$altered"
  printf 'X' | dd of="$altered" bs=1 seek=$(($(stat -c %s "$altered") / 2)) conv=notrunc status=none
  offer "$altered" "$new_run"
  start_launcher "$home"
  check "altered installer: the download is refused" \
    wait_for debug_says "$home" "self-update: the download doesn't match the published file"
  check "altered installer: it was not started" test ! -e "$(update_folder "$home")/setup-1.0.16.log"
  check "altered installer: the download is deleted" test ! -e "$(update_folder "$home")/HalvoraGames-Setup-1.0.16.run"
  check "altered installer: no attempt was recorded" test ! -e "$home/.local/share/CorvaneGames/self_update.json"
  check_equal "altered installer: the old launcher still runs" "$old_version" "$(running_version "$home")"
  stop_launchers_in "$home"
}

# An installer whose new launcher cannot start (its library is missing): the setup
# refuses to switch, starts 1.0.15 again, which reports the failure and, the offer
# being mandatory, does not try again within the hour.
failing_installer_keeps_the_old_launcher() {
  local home unpacked="$scratch/broken-payload" broken
  home=$(home_with_old_launcher) || { failures=$((failures + 1)); return; }
  "$new_run" --noexec --quiet --target "$unpacked" >/dev/null 2>&1
  rm -f "$unpacked/lib/libcvnapp.so"
  broken=$("$make_installer" --payload "$unpacked" --out "$scratch/broken" --fast) || { failures=$((failures + 1)); return; }
  chmod -R a+rX "$scratch/broken"
  offer "$broken" "$broken"
  local requests_before
  requests_before=$(wc -l <"$scratch/requests.log")
  start_launcher "$home"
  check "failing installer: the old launcher reports the failure" wait_for reported failed 1
  check "failing installer: it does not try again within the hour" \
    wait_for debug_says "$home" "self-update: not retried, the last attempt failed less than an hour ago"
  check_equal "failing installer: the installer ran once" 1 \
    "$(tail -n +$((requests_before + 1)) "$scratch/requests.log" | grep -c "GET /downloads/launcher/$(basename "$broken") 200")"
  check_equal "failing installer: 1.0.15 is installed" "cvn $old_version" "$(installed_version "$home")"
  check_equal "failing installer: 1.0.15 runs" "$old_version" "$(running_version "$home")"
  check_contains "failing installer: the report carries the setup log's digest" \
    '"outcome":"failed","error":"Setup of the Halvora Games launcher 1.0.16 | Install folder: <home>/.local/share/HalvoraGames | Setup failed: the new launcher does not start: libraries not found: libcvnapp.so"' \
    "$(self_update_reports)"
  stop_launchers_in "$home"
}

update_to_the_new_version
altered_installer_never_runs
failing_installer_keeps_the_old_launcher
finish
