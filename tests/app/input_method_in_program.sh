#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The reading box with a Chinese input method on: fcitx5 with its rime engine, on a virtual X
# server and a D-Bus session of their own. In the glyph box "ngaa6" and Enter go to the engine's
# composition (which shows the method is on); in the reading box the same keys look the reading
# up: the candidates list fills with the one character of a user's dictionary that reads ngaa6.
# Skipped (exit status 77) without fcitx5, its rime engine and dbus-run-session.
# Usage: tests/app/input_method_in_program.sh BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
if ! command -v fcitx5 fcitx5-remote dbus-run-session > /dev/null ||
  [ ! -e /usr/share/fcitx5/addon/rime.conf ]; then
  echo "skipped: needs fcitx5, fcitx5-rime and dbus-run-session"
  exit 77
fi
if [ -z "${VELKARO_DBUS_SESSION:-}" ]; then
  exec env VELKARO_DBUS_SESSION=1 dbus-run-session -- "$0" "$@"
fi
screen=1024x768x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build"

program= method=
trap 'end_processes $program $method; rm -rf "$XDG_RUNTIME_DIR"' EXIT

fail() {
  echo "FAILED: $*" >&2
  [ ! -s "$XDG_RUNTIME_DIR/fcitx5.log" ] || tail -n 20 "$XDG_RUNTIME_DIR/fcitx5.log" >&2
  exit 1
}

# fcitx5 with one input method group: the keyboard when off, rime when on.
mkdir -p "$XDG_CONFIG_HOME/fcitx5" "$XDG_DATA_HOME/velkaro"
cat > "$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=rime

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=rime
Layout=

[GroupOrder]
0=Default
PROFILE
# The user's own dictionary: one character, read ngaa6.
printf '字形\t形音义\t拼音\t例\t相关典籍\n牙\t牙齿\tngaa6\t\\N\t\\N\n' > "$XDG_RUNTIME_DIR/mine.tsv"
"$build/bin/velkaro-dict" build "$XDG_RUNTIME_DIR/mine.tsv" "$XDG_DATA_HOME/velkaro/字库.mdb"

# Its engine writes its logs into TMPDIR: the test's own folder, removed at the end.
TMPDIR=$XDG_RUNTIME_DIR fcitx5 > "$XDG_RUNTIME_DIR/fcitx5.log" 2>&1 &
method=$!
on_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q true
}
for _ in $(seq 300); do on_bus && break; sleep 0.1; done
on_bus || fail "fcitx5 did not start"

QT_IM_MODULE=fcitx "$build/bin/velkaro" &
program=$!
window=$(window_id '^Velkaro<' 20) || fail "no main window"
xdotool windowfocus --sync "$window"
xdotool key Tab Tab  # Command1, Command2, Text1

# Whether the method's panel shows a composition: wider than its bare indicator.
composition_shown() {
  local panel
  panel=$(xdotool search --onlyvisible --name '^Fcitx5 Input Window$' 2>/dev/null | head -n 1)
  [ -n "$panel" ] &&
    [ "$(xwininfo -id "$panel" | awk '/^ *Width:/ { print $2 }')" -gt 100 ]
}
prompt_shown() { xdotool search --onlyvisible --name '^提示$' > /dev/null 2>&1; }

# The method on in the glyph box, and composing: Enter commits the composition and runs no
# lookup (no prompt). Until rime has set itself up the keys pass through, Enter looks up
# "ngaa6", and the prompt shows: closed, and tried again, for up to a minute.
composing=
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
  fcitx5-remote -o
  xdotool key ctrl+a BackSpace
  xdotool type --delay 50 ngaa6
  for _ in $(seq 30); do
    composition_shown && composing=yes && break
    sleep 0.1
  done
  xdotool key Return
  [ -z "$composing" ] || break
  prompt=$(window_id '^提示$' 20) || fail "ngaa6 and Enter in the glyph box: no composition, no prompt"
  xdotool windowfocus --sync "$prompt" key Return
  for _ in $(seq 100); do prompt_shown || break; sleep 0.1; done
  xdotool windowfocus --sync "$window"
done
[ -n "$composing" ] || fail "the input method never composed in the glyph box"
! window_id '^提示$' 2 > /dev/null || fail "Enter while composing ran the glyph lookup"
[ "$(fcitx5-remote)" = 2 ] || fail "the input method is not on"
echo "ok: the input method is on, and composes in the glyph box"

# Ink in the candidates list (List1, below the menu bar): its mean brightness, 1 for white.
list_brightness() {
  import -window "$window" -crop 76x60+2+140 +repage -colorspace gray -format '%[fx:mean]' info:
}
empty=$(list_brightness)
xdotool key Escape Tab  # Text2
xdotool type --delay 50 ngaa6
xdotool key Return
# The list is drawn once the lookup has run: waited for, up to 30 s on a busy machine.
for _ in $(seq 150); do
  filled=$(list_brightness)
  awk -v empty="$empty" -v filled="$filled" 'BEGIN { exit !(filled < empty - 0.01) }' && break
  sleep 0.2
done
! window_id '^提示$' 1 > /dev/null || fail "the reading lookup showed a prompt: Text2 did not hold ngaa6"
awk -v empty="$empty" -v filled="$filled" 'BEGIN { exit !(filled < empty - 0.01) }' ||
  fail "the candidates list stayed empty (brightness $empty, then $filled)"
echo "ok: ngaa6 and Enter in the reading box look it up with the input method on"
