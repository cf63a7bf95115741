#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` into a temporary DESTDIR: the program folder PREFIX/lib/velkaro holds the
# program, the help and the sample dictionary; PREFIX/bin/velkaro, a link, starts the program on
# that folder (under a virtual X server) and PREFIX/bin/velkaro-dict looks up in it; installing
# again keeps the user's dictionary, settings and recordings.
# Usage: tests/packaging/installed_program.sh BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
screen=1024x768x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build"
# shellcheck source=tests/packaging/installed.sh
source "$root/tests/packaging/installed.sh"

work=$(mktemp -d)
program=
trap 'end_processes $program; rm -rf "$work" "$XDG_RUNTIME_DIR"' EXIT
prefix=/opt/velkaro
installed=$work/destdir$prefix
folder=$installed/lib/velkaro

install_program() {
  DESTDIR=$work/destdir cmake --install "$build" --prefix "$prefix" > "$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }
}

install_program
[ "$(readlink -f "$installed/bin/velkaro")" = "$folder/velkaro" ] ||
  fail "bin/velkaro does not lead to the program folder"
cmp -s "$folder/data/字库.mdb" "$build/bin/data/字库.mdb" || fail "the sample is not installed"
[ -s "$folder/data/help.chm" ] || fail "no help file"
[ -d "$folder/sound" ] || fail "no sound/"
check_desktop_files "$installed"

start_program "$installed/bin/velkaro"
stop_program
check_sample_dictionary "$installed/bin/velkaro-dict" "$folder/data/字库.mdb"
echo "ok: the installed program starts on its folder and velkaro-dict looks up in it"

mkdir "$work/user"
make_user_files "$work/user" "$installed/bin/velkaro-dict"
cp "$work/user/字库.mdb" "$folder/data/字库.mdb"
cp "$work/user/velkaro.ini" "$folder/velkaro.ini"
cp "$work/user/zi6.wav" "$folder/sound/zi6.wav"
install_program
for file in data/字库.mdb velkaro.ini sound/zi6.wav; do
  cmp -s "$work/user/$(basename "$file")" "$folder/$file" || fail "installing again changed $file"
done
check_user_dictionary "$installed/bin/velkaro-dict" "$folder/data/字库.mdb"
start_program "$installed/bin/velkaro"  # opens the user's dictionary with the settings' password
stop_program
echo "ok: installing again keeps the user's files, and the program reads them"
