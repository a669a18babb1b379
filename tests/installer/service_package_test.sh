#!/usr/bin/env bash
# The service's Debian package, made with CPack from this build: installed with
# apt-get, its files and owners checked, the unit's command line started as the
# package's system user, a publisher's account signed in against it with cvn, and
# the package purged again. Installing a package needs root: without it the test is
# skipped (exit 77), saying why.
source "$(dirname "$0")/lib.sh"

package=halvora-games-service
user=cvn-service
data=/var/lib/cvn-service
service_pid=""
on_purge='[ -z "$service_pid" ] || { kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null; }'
install_package_from_build service "$package"

check_equal "package: cvn-service is root's and runs for everyone" "root:root 755" "$(owner_and_mode /usr/bin/cvn-service)"
check_equal "package: cvn-publish" "root:root 755" "$(owner_and_mode /usr/bin/cvn-publish)"
check_equal "package: cvn-demo-game" "root:root 755" "$(owner_and_mode /usr/bin/cvn-demo-game)"
unit=/usr/lib/systemd/system/cvn-service.service
check_equal "package: the unit" "root:root 644" "$(owner_and_mode "$unit")"
check_contains "package: the unit runs as the service's user" "User=$user" "$(cat "$unit")"
check_equal "package: the data folder is the service user's alone" "$user:$user 700" "$(owner_and_mode "$data")"
check "package: a system user that cannot log in" \
  test "$(id -u "$user")" -lt 1000 -a "$(getent passwd "$user" | cut -d: -f7)" = /usr/sbin/nologin
check_equal "package: dpkg owns the files" "$package" "$(dpkg -S /usr/bin/cvn-service | cut -d: -f1)"

# The unit's ExecStart, with its variables set as the test needs (a free port).
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
command_line=${exec_start//'${CVN_SERVICE_LISTEN}'/127.0.0.1:0}
command_line=${command_line//'$CVN_SERVICE_OPTIONS'/}
as_service_user() { setpriv --reuid="$user" --regid="$user" --init-groups -- "$@"; }
# shellcheck disable=SC2086 # the command line splits into its words, as systemd splits it
setpriv --reuid="$user" --regid="$user" --init-groups -- $command_line 2>"$scratch/service.err" &
service_pid=$!
check "service: it started as its user" wait_for test -s "$data/service.json"
check_equal "service: its store is its own" "$user:$user 600" "$(owner_and_mode "$data/service.db")"

value() { sed -n "s/.*\"$1\": *\"\([^\"]*\)\".*/\1/p" "$data/service.json"; }
printf 'a-long-password\n' | as_service_user /usr/bin/cvn-service admin --data "$data" add-account \
  --email publisher@example.com --name Publisher >/dev/null
check_equal "service: an account added by the operator" 0 $?

home=$(new_home)
cvn() {
  env HOME="$home" CVN_SERVICE_BASE="$(value serviceBase)" CVN_DOWNLOAD_BASE="$(value downloadBase)" \
    CVN_CA_FILE="$(value caFile)" CVN_PUBLIC_KEY="$(value publicKey)" CVN_VAULT_DIR="$home/vault" \
    "$BUILD_DIR/bin/cvn" "$@"
}
printf 'a-long-password\n' | cvn login --email publisher@example.com >"$scratch/login.out" 2>&1
check_equal "sign-in: cvn login" 0 $?
cvn whoami >/dev/null 2>&1
check_equal "sign-in: cvn whoami" 0 $?

kill "$service_pid" && wait "$service_pid" 2>/dev/null
service_pid=""
apt_get purge "$package" >/dev/null 2>&1
check "purge: the programs are gone" test ! -e /usr/bin/cvn-service
check "purge: the data folder is gone" test ! -e "$data"
check "purge: the user is gone" bash -c '! getent passwd cvn-service'
finish
