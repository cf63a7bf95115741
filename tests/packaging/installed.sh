# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests of the installed program, after tests/support/virtual_display.sh: checks
# of what an installation puts on the machine, and the user's own files made as a user would.

app_id=org.velkaro.Velkaro
sample_password=fendaqor
user_password=mima-2026

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The desktop entry, the AppStream metainfo, the manual pages and the icons below the prefix $1:
# each validator passes without an error, a warning or a hint, and every icon has its size.
check_desktop_files() {
  local share=$1/share out page size
  out=$(desktop-file-validate "$share/applications/$app_id.desktop" 2>&1) && [ -z "$out" ] ||
    fail "desktop-file-validate: $out"
  out=$(appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"
  for page in velkaro velkaro-dict; do
    out=$(MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1.gz" 2>&1 >/dev/null) &&
      [ -z "$out" ] || fail "man $page: $out"
  done
  for size in 16 22 24 32 48 64 128 256; do
    [ "$(identify -format %wx%h "$share/icons/hicolor/${size}x$size/apps/$app_id.png")" = \
      "${size}x$size" ] || fail "no $size × $size icon"
  done
  [ -s "$share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
  echo "ok: desktop entry, metainfo, manual pages and icons"
}

# Starts the program, the command line given ($1 the program or `env`), and waits for its main
# window: sets `program` (its PID) and `window`.
start_program() {
  "$@" &
  program=$!
  window=$(window_id '^Velkaro<' 20) || fail "$* showed no main window"
}

stop_program() {
  kill "$program"
  wait "$program" 2>/dev/null || true
  program=
}

# The user's own dictionary, settings and recording, written into the folder $1 by velkaro-dict
# $2: a one-row dictionary with the password that the settings give.
make_user_files() {
  printf '字形\t形音义\t拼音\t例\t相关典籍\n字\t自编词典的一行\tzi6\t\\N\t\\N\n' > "$1/mine.tsv"
  "$2" build "$1/mine.tsv" "$1/字库.mdb" --password "$user_password"
  printf '[dictionary]\npassword = %s\n' "$user_password" > "$1/velkaro.ini"
  sox -n -r 8000 -c 1 -b 16 "$1/zi6.wav" synth 0.2 sine 440
}

# velkaro-dict $1 finds a row of the sample in the dictionary $2.
check_sample_dictionary() {
  "$1" lookup "$2" --password "$sample_password" --glyph 日 | grep -q '"List2":\["jat6"\]' ||
    fail "velkaro-dict lookup on the sample $2"
}

# velkaro-dict $1 finds the user's row in the dictionary $2.
check_user_dictionary() {
  "$1" lookup "$2" --password "$user_password" --glyph 字 | grep -q '"List2":\["zi6"\]' ||
    fail "$2 is not the user's dictionary"
}
