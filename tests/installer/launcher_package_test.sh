#!/usr/bin/env bash
# The launcher's Debian package, made with CPack from this build: installed with
# apt-get, its files and owners checked, its programs started through the links in
# /usr/bin (they find their library beside them), and the package purged again.
# Installing a package needs root: without it the test is skipped (exit 77).
source "$(dirname "$0")/lib.sh"

package=halvora-games-launcher
install_package_from_build launcher "$package"

programs=/usr/lib/halvora-games/bin
for program in cvn cvn_launcher; do
  check_equal "package: $program is root's and runs for everyone" "root:root 755" "$(owner_and_mode "$programs/$program")"
  check_equal "package: /usr/bin/$program leads to it" "$programs/$program" "$(readlink -f "/usr/bin/$program")"
done
check_equal "package: the library beside the programs" "root:root 644" \
  "$(owner_and_mode /usr/lib/halvora-games/lib/libcvnapp.so)"
check "package: the mark that the package manager owns the launcher" test -f "$programs/package-managed"
check_contains "package: the desktop entry starts the launcher" "Exec=$programs/cvn_launcher" \
  "$(cat /usr/share/applications/halvora-games.desktop)"
check_equal "package: dpkg owns the files" "$package" "$(dpkg -S "$programs/cvn" | cut -d: -f1)"

home=$(new_home)
check_equal "run: cvn through /usr/bin answers its version" "cvn $(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' \
  "$BUILD_DIR/CMakeCache.txt")" "$(in_home "$home" /usr/bin/cvn --version 2>/dev/null)"

apt_get purge "$package" >/dev/null 2>&1
check "purge: the programs are gone" test ! -e "$programs/cvn" -a ! -e /usr/bin/cvn
check "purge: the desktop entry is gone" test ! -e /usr/share/applications/halvora-games.desktop
finish
