#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu 帮助 of the running program, driven under a virtual X server: F1 opens nothing before
# 帮助主题; 关于 shows "关于 Velkaro"; 帮助主题 opens our help viewer at the default topic; 更新
# hands the update page from velkaro.ini, as one argument, to the desktop's URL handler (here a
# recording stand-in for xdg-open).
# Usage: tests/app/help_menu_in_program.sh BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
screen=1600x1000x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build"

# The program runs from a folder of its own, so its velkaro.ini touches no other test.
folder=$(mktemp -d)
trap 'kill $program 2>/dev/null || true; rm -rf "$folder" "$XDG_RUNTIME_DIR"' EXIT
cp "$build/bin/velkaro" "$folder/"
ln -s "$build/bin/data" "$folder/data"
page='https://example.org/velkaro/download?v=3.1&lang=zh-CN'
printf '[update]\npage = "%s"\n' "$page" > "$folder/velkaro.ini"
mkdir "$folder/launcher"
cat > "$folder/launcher/xdg-open" <<'LAUNCHER'
#!/bin/sh
printf '%s\n' "$#" "$@" > "$(dirname "$0")/opened"
LAUNCHER
chmod +x "$folder/launcher/xdg-open"

PATH="$folder/launcher:$PATH" "$folder/velkaro" &
program=$!

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Chooses item $1 (counted from 1) of the menu 帮助, the last menu of the main window, once its
# popup is on the screen: the first menu is opened, and Left goes round to the last, whose first
# item it highlights.
choose() {
  xdotool mousemove --window "$main" 16 10 click 1
  wait_for_menu $program yes 5 || return 0
  xdotool key Left
  for _ in $(seq 2 "$1"); do xdotool key Down; done
  xdotool key Return
}

# Chooses item $1 until a window titled like $2 is on the screen (a busy machine may take the
# keys before the menu is open); prints its id.
window_by_menu() {
  local id
  for _ in 1 2 3; do
    choose "$1"
    id=$(window_id "$2" 5) && { echo "$id"; return 0; }
    xdotool key Escape
  done
  return 1
}

main=$(window_id '^Velkaro<' 20) || fail "the main window did not appear"

# F1, then 关于: once the About window is up, the F1 typed before it has been handled.
xdotool key --window "$main" F1
about=$(window_by_menu 2 '^关于 Velkaro$') || fail "关于 showed no About window"
[ -z "$(window_id 'Velkaro 帮助$' 0.1)" ] || fail "F1 before 帮助主题 opened the help"
xdotool windowmove "$about" 900 0  # there is no window manager: off the main window's menu

viewer=$(window_by_menu 1 '^欢迎使用 Velkaro - Velkaro 帮助$') ||
  fail "帮助主题 did not open the help at its default topic"
xdotool windowmove "$viewer" 900 400

for _ in 1 2 3; do
  choose 3  # 更新
  for _ in $(seq 60); do [ -e "$folder/launcher/opened" ] && break 2; sleep 0.05; done
  xdotool key Escape
done
[ -e "$folder/launcher/opened" ] || fail "更新 started no URL handler"
[ "$(cat "$folder/launcher/opened")" = "$(printf '1\n%s' "$page")" ] ||
  fail "更新 handed on $(tr '\n' ' ' < "$folder/launcher/opened"), not the one address $page"
kill -0 $program || fail "the program ended"
echo "the menu 帮助 works in the running program"
