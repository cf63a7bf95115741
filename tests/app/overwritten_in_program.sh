#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built program with its dictionary overwritten in place while it runs (as `cp new.mdb
# data/字库.mdb` does: the same file, truncated and written) by a smaller, a same-size and a
# larger file, then a lookup of 日: it does not end by a signal, and its window shows what it
# shows when the file is left alone, the notes of the edition it opened.
# Usage: tests/app/overwritten_in_program.sh BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
screen=1024x768x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build"

folder=$(mktemp -d)
program=
trap 'end_processes $program; rm -rf "$folder" "$XDG_RUNTIME_DIR"' EXIT
mkdir "$folder/data"
cp "$build/bin/velkaro" "$folder/"
sample="$build/bin/data/字库.mdb"
dictionary="$folder/data/字库.mdb"

fail() {
  echo "FAILED ($1): $2" >&2
  exit 1
}

# The other editions: the sample's first 64 KiB; the sample with its pages after the first 16 in
# reverse order (another file of the same size); the sample twice over.
head -c 65536 "$sample" > "$folder/smaller"
/usr/bin/python3 - "$sample" "$folder/same-size" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
pages = [data[at:at + 4096] for at in range(0, len(data), 4096)]
open(sys.argv[2], "wb").write(b"".join(pages[:16] + pages[16:][::-1]))
PY
cat "$sample" "$sample" > "$folder/larger"

# Starts the program on the sample, overwrites the dictionary with $1 (none: leaves it), looks up
# 日 in the upper box and saves the window below the input boxes (the list and the three notes;
# not the caret, which blinks) as $2.
look_up_after() {
  local edition=$1 picture=$2 main
  cp "$sample" "$dictionary"
  "$folder/velkaro" &
  program=$!
  main=$(wait_for_main_window 30) || fail "$edition" "no main window"
  [ "$edition" = none ] || cat "$folder/$edition" > "$dictionary"
  xdotool windowfocus --sync "$main"
  local shot_area="-window root -crop 790x430+0+130"
  local shot="import $shot_area"
  local before="${picture%.png}.before.png" changed=
  # 日 and Enter in the upper box, until the window below the boxes changes and then settles
  # with no prompt; typed again should a busy machine have lost the keys (no change) or the
  # character (the prompt that asks for one, closed first).
  local prompt
  for _ in 1 2 3 4 5; do
    xdotool mousemove --window "$main" 616 68 click 1
    xdotool key ctrl+a BackSpace
    xdotool type --delay 50 '日'
    picture_when_settled "$before" 30 $shot_area || fail "$edition" "the window did not settle"
    xdotool key Return
    changed=
    for _ in $(seq 50); do
      sleep 0.3
      $shot "$picture"
      cmp -s "$before" "$picture" || { changed=yes; break; }
    done
    [ -n "$changed" ] || continue
    picture_when_settled "$picture" 30 $shot_area || fail "$edition" "the window did not settle"
    prompt=$(xdotool search --onlyvisible --name '^提示$' 2>/dev/null | head -n 1 || true)
    [ -n "$prompt" ] || break
    changed=
    xdotool windowfocus --sync "$prompt" key Return
    for _ in $(seq 100); do
      xdotool search --onlyvisible --name '^提示$' >/dev/null 2>&1 || break
      sleep 0.1
    done
    xdotool windowfocus --sync "$main"
  done
  kill -0 "$program" 2>/dev/null || {
    local status=0
    wait "$program" || status=$?
    program=
    fail "$edition" "the program ended (status $status) at the lookup"
  }
  [ -n "$changed" ] || fail "$edition" "the lookup changed nothing in the window, or only a prompt"
  rm -f "$before"
  kill "$program"
  wait "$program" 2>/dev/null || true
  program=
}

look_up_after none "$folder/left-alone.png"
for edition in smaller same-size larger; do
  look_up_after "$edition" "$folder/$edition.png"
  cmp -s "$folder/left-alone.png" "$folder/$edition.png" ||
    fail "$edition" "the window differs from the one of the file left alone"
  echo "ok: overwritten by a $edition file"
done
