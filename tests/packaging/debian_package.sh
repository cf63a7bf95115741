#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package on this machine, as a user meets it: builds it with cpack from the build
# tree and checks it with lintian; installs it with apt-get; /usr/bin/velkaro shows its main
# window over the packaged sample (under a virtual X server) and velkaro-dict looks up in it.
# Then a user's own dictionary, settings and recording in their XDG folders are used before the
# package's, and a second user with none gets the sample; a reinstall, an upgrade to a newer
# package (with another sample), a removal and a purge each leave the user's files byte for
# byte, and a purge leaves nothing of the package behind.
# It changes the machine's packages, so it runs only where asked to, with
# VELKARO_TEST_INSTALLS_PACKAGE=1 in the environment (as .ci/run sets it), as root with apt-get;
# otherwise it is skipped (exit status 77). It refuses (fails, touching nothing) when a velkaro
# package that it did not install is on the machine, and purges the one it installed however
# it ends.
# Usage: tests/packaging/debian_package.sh BUILD [PICTURES]
# With PICTURES, also saves installed-main-window.png there (the README's comes from
# `VELKARO_TEST_INSTALLS_PACKAGE=1 tests/packaging/debian_package.sh build docs`).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
pictures=${2:+$(cd "$2" && pwd)}

package_state() {
  dpkg-query -W -f='${db:Status-Status}' velkaro 2>/dev/null || echo not-installed
}
if [ "${VELKARO_TEST_INSTALLS_PACKAGE:-}" != 1 ]; then
  echo "skipped: this test installs and purges the velkaro package on this machine;" \
    "it runs only with VELKARO_TEST_INSTALLS_PACKAGE=1"
  exit 77
fi
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "skipped: installing the package needs root and apt-get"
  exit 77
fi
if [ "$(package_state)" != not-installed ] || [ -e /etc/velkaro ]; then
  echo "FAILED: velkaro is on this machine ($(package_state), or /etc/velkaro is left) and was" \
    "not installed by this test, which would purge it; remove it first (apt-get purge velkaro)" >&2
  exit 1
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
  end_processes $program
  [ "$(package_state)" = not-installed ] || "${apt[@]}" purge velkaro > /dev/null
  rm -rf "$work" "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

folder=/usr/lib/velkaro
sample=$folder/data/字库.mdb
# Two users of the machine, by their home folders: ann has files of her own, ben none.
ann=$work/ann ben=$work/ben
dictionary=$ann/.local/share/velkaro/字库.mdb
settings=$ann/.config/velkaro/velkaro.ini
recording=$ann/.local/share/velkaro/sound/zi6.wav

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
cmp -s "$sample" "$build/bin/data/字库.mdb" || fail "$sample is not the sample"
[ "$(readlink -f "$folder/velkaro.ini")" = /etc/velkaro/velkaro.ini ] || fail "velkaro.ini"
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
  xdotool key --delay 50 Return Tab Tab Down Down Down
  picture_when_settled "$pictures/installed-main-window.png" 30 -window "$window" ||
    fail "the window did not settle for its picture"
  echo "wrote $pictures/installed-main-window.png"
fi
stop_program
check_sample_dictionary velkaro-dict "$folder/data/字库.mdb"
echo "ok: /usr/bin/velkaro shows its window over the sample, velkaro-dict looks up in it"

mkdir -p "$work/user" "$(dirname "$recording")" "$(dirname "$settings")" "$ben"
make_user_files "$work/user" velkaro-dict
cp "$work/user/字库.mdb" "$dictionary"
cp "$work/user/velkaro.ini" "$settings"
cp "$work/user/zi6.wav" "$recording"
# The program as each user: HOME is theirs, and the XDG folders are the defaults below it.
as_ann=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$ann" /usr/bin/velkaro)
as_ben=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$ben" /usr/bin/velkaro)
start_program "${as_ann[@]}"  # the user's dictionary, with their settings' password
stop_program
start_program "${as_ben[@]}"  # the sample, with the default password
stop_program
# The user's dictionary without their settings: the default password fails, in a message box.
mv "$settings" "$work/settings.away"
"${as_ann[@]}" &
program=$!
box=$(window_id '^Velkaro$' 20) || fail "no message box for the user's dictionary"
xdotool windowfocus --sync "$box" key Return
wait "$program" && fail "the program went on without the dictionary's password"
program=
mv "$work/settings.away" "$settings"
echo "ok: the program reads a user's own files first, and the sample for a user with none"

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
printf 'another sample' > "$work/newer$sample"
(cd "$work/newer" && find usr etc -type f -exec md5sum {} +) > "$work/newer/DEBIAN/md5sums"
dpkg-deb -b --root-owner-group "$work/newer" "$work/newer.deb" > /dev/null
apt_get install "$work/newer.deb"
cmp -s "$sample" "$work/newer$sample" || fail "an upgrade kept the old sample"
users_files_kept "an upgrade"

apt_get remove velkaro
[ ! -e /usr/bin/velkaro ] && [ ! -e "$folder" ] || fail "a removal left the program"
users_files_kept "a removal"

apt_get purge velkaro
[ "$(package_state)" = not-installed ] || fail "velkaro is still $(package_state)"
for path in "$folder" /usr/share/velkaro /var/lib/velkaro /etc/velkaro /usr/bin/velkaro-dict; do
  [ ! -e "$path" ] || fail "a purge left $path"
done
users_files_kept "a purge"
echo "ok: a purge leaves nothing of the package behind"
