#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package on this machine, as a user meets it: builds it with cpack from the build
# tree and checks it with lintian; installs it with apt-get; /usr/bin/velkaro shows its main
# window over the packaged sample (under a virtual X server) and velkaro-dict looks up in it.
# Then the user's own dictionary, settings and recording replace the sample and the defaults in
# the places the README gives, and a reinstall, an upgrade to a newer package (with another
# sample) and a removal each leave them byte for byte; a purge leaves nothing behind.
# Needs root and apt-get, as it installs the package (exit status 77, skipped, otherwise); it
# purges the package however it ends.
# Usage: tests/packaging/debian_package.sh BUILD [PICTURES]
# With PICTURES, also saves installed-main-window.png there (the README's comes from
# `tests/packaging/debian_package.sh build docs`).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
pictures=${2:+$(cd "$2" && pwd)}

package_state() {
  dpkg-query -W -f='${db:Status-Status}' velkaro 2>/dev/null || echo not-installed
}
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "skipped: installing the package needs root and apt-get"
  exit 77
fi
if [ "$(package_state)" != not-installed ] || [ -e /var/lib/velkaro ] || [ -e /etc/velkaro ]; then
  echo "skipped: velkaro is installed here (or its files are left), and this test would purge it"
  exit 77
fi

screen=1024x768x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build" ${pictures:+"$pictures"}
# shellcheck source=tests/packaging/installed.sh
source "$root/tests/packaging/installed.sh"

export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -y -q -o DPkg::Lock::Timeout=120)
work=$(mktemp -d)
program=
cleanup() {
  [ -z "$program" ] || kill "$program"
  [ "$(package_state)" = not-installed ] || "${apt[@]}" purge velkaro > /dev/null
  rm -rf "$work" "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

folder=/usr/lib/velkaro
dictionary=/var/lib/velkaro/字库.mdb
settings=/etc/velkaro/velkaro.ini
recording=/var/lib/velkaro/sound/zi6.wav

# apt-get with the arguments given, its output shown only on a failure.
apt_get() {
  "${apt[@]}" "$@" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get $*"; }
}

cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
package=$(echo "$work"/cpack/velkaro_*.deb)
[ -f "$package" ] || fail "cpack made no velkaro_*.deb"
lintian --fail-on error "$package" || fail "lintian reports an error"
echo "ok: $(basename "$package") built, lintian reports no error"

apt_get install "$package"
[ "$(readlink -f /usr/bin/velkaro)" = "$folder/velkaro" ] || fail "/usr/bin/velkaro"
cmp -s "$dictionary" "$build/bin/data/字库.mdb" || fail "$dictionary is not the sample"
[ "$(readlink -f "$folder/data/字库.mdb")" = "$dictionary" ] || fail "data/字库.mdb"
[ -s "$folder/data/help.chm" ] || fail "no help file"
check_desktop_files /usr
wm_class=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/$app_id.desktop)

start_program /usr/bin/velkaro
xprop -id "$window" WM_CLASS | grep -q "\"$wm_class\"\$" ||
  fail "WM_CLASS $(xprop -id "$window" WM_CLASS) is not StartupWMClass $wm_class"
if [ -n "$pictures" ]; then
  # The characters read cyu4; the third, 㡡, whose notes name 𢅥 (CJK Extension B).
  xdotool windowfocus --sync "$window"
  xdotool key --delay 50 Tab Tab Tab
  xdotool type --delay 50 cyu4
  xdotool key --delay 50 Return Tab Tab Down Down
  sleep 1  # let the paint finish
  import -window "$window" "$pictures/installed-main-window.png"
  echo "wrote $pictures/installed-main-window.png"
fi
stop_program
check_sample_dictionary velkaro-dict "$folder/data/字库.mdb"
echo "ok: /usr/bin/velkaro shows its window over the sample, velkaro-dict looks up in it"

mkdir "$work/user"
make_user_files "$work/user" velkaro-dict
cp "$work/user/字库.mdb" "$dictionary"
cp "$work/user/velkaro.ini" "$settings"
cp "$work/user/zi6.wav" "$recording"
check_user_dictionary velkaro-dict "$folder/data/字库.mdb"
start_program /usr/bin/velkaro  # opens the user's dictionary with the settings' password
stop_program
echo "ok: the program reads the user's files through its folder"

users_files_kept() {
  cmp -s "$work/user/字库.mdb" "$dictionary" || fail "$1 changed $dictionary"
  cmp -s "$work/user/velkaro.ini" "$settings" || fail "$1 changed $settings"
  cmp -s "$work/user/zi6.wav" "$recording" || fail "$1 changed $recording"
  echo "ok: $1 keeps the user's files"
}

apt_get install --reinstall "$package"
users_files_kept "a reinstall"

# A newer package whose sample differs.
dpkg-deb -R "$package" "$work/newer"
sed -i 's/^Version: .*/&+1/' "$work/newer/DEBIAN/control"
printf 'another sample' > "$work/newer/usr/share/velkaro/字库.mdb"
(cd "$work/newer" && find usr etc -type f -exec md5sum {} +) > "$work/newer/DEBIAN/md5sums"
dpkg-deb -b --root-owner-group "$work/newer" "$work/newer.deb" > /dev/null
apt_get install "$work/newer.deb"
users_files_kept "an upgrade"

apt_get remove velkaro
[ ! -e /usr/bin/velkaro ] && [ ! -e "$folder" ] || fail "a removal left the program"
users_files_kept "a removal"

apt_get purge velkaro
[ "$(package_state)" = not-installed ] || fail "velkaro is still $(package_state)"
for path in "$folder" /usr/share/velkaro /var/lib/velkaro /etc/velkaro /usr/bin/velkaro-dict; do
  [ ! -e "$path" ] || fail "a purge left $path"
done
echo "ok: a purge leaves nothing behind"
