#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The find window of the running program on the sample dictionary, driven under a virtual X
# server: 查找 (Ctrl+F) opens it; 日 typed into its box and Enter make the main window show what
# it shows for 日 typed into the glyph box; Ctrl+D keeps 日 as a favourite. The recent lookups
# and favourites are files under the test's own HOME (~/.local/share/velkaro), and after a restart
# the empty box lists 日 again: Enter there shows it in the main window once more.
# Usage: tests/app/find_window_in_program.sh BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
screen=1600x1000x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build"

# A home of the test's own, with the XDG data folder in its default place.
HOME=$(mktemp -d)
export HOME
unset XDG_DATA_HOME
kept="$HOME/.local/share/velkaro"
program=
trap '[ -n "$program" ] && kill "$program" 2>/dev/null; rm -rf "$HOME" "$XDG_RUNTIME_DIR"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The main window below its input boxes (the candidates list and the three notes), saved as $1.
picture() { import -window root -crop 790x430+0+130 +repage "$1"; }

# Runs "$@" (keys that should change the main window) until the window below the boxes differs
# from what it showed before, up to three times should a busy machine lose the keys; then saves
# it as $picture_file once it has fallen quiet (two pictures in a row the same).
changing_main_window() {
  local before="$work/before.png" next="$work/next.png" changed=
  picture "$before"
  for _ in 1 2 3; do
    "$@"
    for _ in $(seq 30); do
      sleep 0.2
      picture "$picture_file"
      cmp -s "$before" "$picture_file" || { changed=yes; break; }
    done
    [ -n "$changed" ] && break
  done
  [ -n "$changed" ] || return 1
  for _ in $(seq 30); do
    sleep 0.3
    picture "$next"
    cmp -s "$picture_file" "$next" && return 0
    mv "$next" "$picture_file"
  done
}

start_program() {
  "$build/bin/velkaro" &
  program=$!
  main=$(wait_for_main_window 20) || fail "no main window"
  xdotool windowfocus --sync "$main"
}

stop_program() {
  kill "$program"
  wait "$program" 2>/dev/null || true
  program=
}

# $1 typed into the glyph box, then Enter.
in_glyph_box() {
  xdotool mousemove --window "$main" 616 68 click 1
  sleep 0.2
  xdotool key ctrl+a BackSpace
  xdotool type --delay 50 "$1"
  xdotool key Return
}

# Opens the find window with Ctrl+F in the main window, off the main window; prints its id.
open_find_window() {
  local id
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$main" key ctrl+f
    id=$(window_id '^查找$' 5) && break
  done
  [ -n "$id" ] || return 1
  xdotool windowmove "$id" 800 0
  xdotool windowfocus --sync "$id"
  echo "$id"
}

# The find box emptied, $1 typed into it, then Enter.
in_find_box() {
  xdotool windowfocus --sync "$find"
  xdotool key ctrl+a BackSpace
  [ -z "$1" ] || xdotool type --delay 50 "$1"
  xdotool key Return
}

work="$HOME/pictures"
mkdir "$work"

start_program
picture_file="$work/typed.png" changing_main_window in_glyph_box '日' ||
  fail "日 in the glyph box changed nothing"
picture_file="$work/other.png" changing_main_window in_glyph_box '一' ||
  fail "一 in the glyph box changed nothing"

find=$(open_find_window) || fail "Ctrl+F showed no window titled 查找"
picture_file="$work/picked.png" changing_main_window in_find_box '日' ||
  fail "日 and Enter in the find box changed nothing in the main window"
cmp -s "$work/typed.png" "$work/picked.png" ||
  fail "the main window shows otherwise than for 日 typed into the glyph box"
echo "ok: 日 picked in the find window is shown as typed into the glyph box"

xdotool windowfocus --sync "$find" key ctrl+d
for _ in $(seq 50); do
  [ "$(cat "$kept/favourites.txt" 2>/dev/null)" = '日' ] && break
  sleep 0.2
done
[ "$(cat "$kept/favourites.txt" 2>/dev/null)" = '日' ] || fail "Ctrl+D kept no favourite 日"
[ "$(cat "$kept/recent.txt")" = '日' ] || fail "recent.txt holds $(cat "$kept/recent.txt")"
echo "ok: the favourite and the recent lookup are files under the test's home"

stop_program
start_program
find=$(open_find_window) || fail "after a restart, Ctrl+F showed no window titled 查找"
picture_file="$work/kept.png" changing_main_window in_find_box '' ||
  fail "after a restart, Enter in the empty find box changed nothing in the main window"
cmp -s "$work/typed.png" "$work/kept.png" ||
  fail "after a restart, the first kept character is not 日"
[ "$(cat "$kept/favourites.txt")" = '日' ] || fail "the restart changed favourites.txt"
echo "ok: after a restart the empty find box lists 日, and Enter shows it"
stop_program
