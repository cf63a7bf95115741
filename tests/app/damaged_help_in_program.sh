#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The running program, under a virtual X server, on a help file that chmlib reads for ever (the
# reader gives up after 10 s) and on one that ends chmlib with SIGFPE: a lookup typed right after
# 帮助主题 is answered within a second, and once the reading has ended a window of its own says
# that the help cannot be shown; the program goes on.
# Usage: tests/app/damaged_help_in_program.sh BUILD SIGFPE.chm
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
divides_by_zero=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
screen=1024x768x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build" "$divides_by_zero"

folder=$(mktemp -d)
program=
trap '[ -n "$program" ] && kill "$program" 2>/dev/null; rm -rf "$folder" "$XDG_RUNTIME_DIR"' EXIT
cp "$build/bin/velkaro" "$folder/"
mkdir "$folder/data"
cp "$build/bin/data/字库.mdb" "$folder/data/"
"$build/tests/make_help_fixture" loops "$build/bin/data/help.chm" "$folder/data/help.chm"
refusal_title='^无法显示帮助文件 - Velkaro 帮助$'

fail() {
  echo "FAILED ($1): $2" >&2
  exit 1
}

alive() {
  kill -0 "$program" 2>/dev/null || fail "$1" "the program ended"
}

# Chooses 帮助主题, the first item of the menu 帮助, the last menu: the first menu is opened, and
# Left goes round to the last, whose first item it highlights; tried again should a busy machine
# lose the click before the menu is open.
choose_help_topics() {
  for _ in 1 2 3; do
    xdotool mousemove --window "$main" 16 10 click 1
    if wait_for_menu "$program" yes 5; then
      xdotool key Left Return
      wait_for_menu "$program" no 5 && return 0
    fi
    xdotool key Escape
  done
  fail "$1" "the menu 帮助 did not open"
}

shot() { import -window root -crop 790x430+0+130 "$1"; }

# Milliseconds from Enter in the upper box to the window below the boxes changing, up to 30 s;
# the lookup's text is typed before, the box has the focus.
answer_time() {
  local before=$folder/before.png now=$folder/now.png began
  shot "$before"
  began=$(date +%s%N)
  xdotool key Return
  for _ in $(seq 300); do
    shot "$now"
    cmp -s "$before" "$now" || { echo $((($(date +%s%N) - began) / 1000000)); return 0; }
  done
  echo never
}

# Types $2 into the upper box, made empty first.
type_glyph() {
  xdotool mousemove --window "$main" 616 68 click 1
  xdotool key ctrl+a BackSpace
  xdotool type --delay 50 "$2"
}

"$folder/velkaro" &
program=$!
main=$(wait_for_main_window 20) || fail start "no main window"
xdotool windowfocus --sync "$main"

# The help library spins: the lookup typed right after 帮助主题 is answered at once.
type_glyph spinning 日
choose_help_topics spinning
answered=$(answer_time)
[ "$answered" != never ] || fail spinning "the lookup was not answered within 30 s"
[ "$answered" -lt 1000 ] || fail spinning "the lookup was answered after $answered ms, not within 1 s"
echo "ok: a lookup typed during the reading answered after $answered ms"
refusal=$(window_id "$refusal_title" 30) || fail spinning "no window says the help cannot be shown"
alive spinning
echo "ok: the help file chmlib spins on is refused in a window of its own"

# Closed, and F1 (帮助主题 has named the help file) on a help file that ends chmlib with SIGFPE.
xdotool windowfocus --sync "$refusal" key Return
for _ in $(seq 100); do window_id "$refusal_title" 0.1 >/dev/null || break; done
window_id "$refusal_title" 0.1 >/dev/null && fail SIGFPE "the window did not close"
cp "$divides_by_zero" "$folder/data/help.chm"
xdotool windowfocus --sync "$main" key F1
window_id "$refusal_title" 30 >/dev/null || fail SIGFPE "no window says the help cannot be shown"
alive SIGFPE
xdotool windowfocus --sync "$main"
type_glyph SIGFPE 月
answered=$(answer_time)
[ "$answered" != never ] || fail SIGFPE "the main window no longer answers"
alive SIGFPE
echo "ok: the help file that ends chmlib with SIGFPE is refused, the main window answers"
