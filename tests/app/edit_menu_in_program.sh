#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu 编辑 of the running program, driven under a virtual X server: an edited workbook is
# shown as its changes and taken (the new edition becomes the user's dictionary and the program
# uses it: a second edit is compared with it, and the edition before is kept as a backup beside
# it); a cancelled one writes nothing.
# Usage: tests/app/edit_menu_in_program.sh BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
screen=1600x1000x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build"

folder=$(mktemp -d)
program=
trap 'if [ -n "$program" ]; then kill $program 2>/dev/null || true; fi; rm -rf "$folder" "$XDG_RUNTIME_DIR"' EXIT
cp "$build/bin/velkaro" "$folder/"
ln -s "$build/bin/data" "$folder/data"
own=$XDG_DATA_HOME/velkaro
dict=$build/bin/velkaro-dict

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The sample dictionary with the reading of its row $1 (counted from 2, as a spreadsheet counts)
# replaced by $2, as the workbook $3.
edited_workbook() {
  "$dict" export "$build/bin/data/字库.mdb" --password fendaqor --format tsv |
    awk -F '\t' -v OFS='\t' -v row="$1" -v reading="$2" 'NR == row { $3 = reading } { print }' \
      > "$folder/edited.tsv"
  "$dict" build "$folder/edited.tsv" "$folder/edited.mdb" --password fendaqor >/dev/null
  "$dict" export "$folder/edited.mdb" --password fendaqor --format xlsx --output "$3" 2>/dev/null
}

"$folder/velkaro" &
program=$!
main=$(window_id '^Velkaro<' 20) || fail "the main window did not appear"

# Chooses 使用编辑后的表… in the menu 编辑, the one before the last (帮助): the first menu is
# opened, and Left goes round to the last and then to 编辑, whose first item it highlights. Gives
# the file dialog $1; prints
# the id of the dialog that shows the new edition once it has been built (its title gives the
# counts).
use_table() {
  local chooser shown
  for _ in 1 2 3; do
    xdotool mousemove --window "$main" 16 10 click 1
    if wait_for_menu $program yes 5; then
      xdotool key Left Left Down Return
      chooser=$(window_id '^选择编辑后的表$' 5) && break
    fi
    xdotool key Escape
  done
  [ -n "${chooser:-}" ] || return 1
  xdotool windowfocus --sync "$chooser" type --delay 5 "$1"
  # The first Return may only close the completion list under the name.
  for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$chooser" key Return 2>/dev/null || break
    for _ in $(seq 20); do
      [ -z "$(window_id '^选择编辑后的表$' 0.1)" ] && break 2
    done
  done
  shown=$(window_id '^使用编辑后的表：' 60) || return 1
  echo "$shown"
}

# Whether the dictionary $1 has a row of reading $2.
has_reading() {
  "$dict" export "$1" --password fendaqor --format tsv | grep "	$2	" >/dev/null
}

# Rows 3 and 4 of the sample, each given another reading.
edited_workbook 3 zzz1 "$folder/first.xlsx"
shown=$(use_table "$folder/first.xlsx") || fail "the edited workbook was not shown"
title=$(xdotool getwindowname "$shown")
[ "$title" = "使用编辑后的表：新增 0 行，删除 0 行，修改 1 处，移动 0 行" ] ||
  fail "the first edit was shown as: $title"
[ "$(ls -A "$own" | grep -vc '^字库\.new-' || true)" = 0 ] ||
  fail "something was written before the edition was taken: $(ls -A "$own")"
xdotool windowfocus --sync "$shown" key Return
for _ in $(seq 100); do [ -e "$own/字库.mdb" ] && break; sleep 0.1; done
[ -e "$own/字库.mdb" ] || fail "the new edition is not the user's dictionary"
has_reading "$own/字库.mdb" zzz1 ||
  fail "the user's dictionary is not the new edition"

# Compared with the edition now in use, the second edit is one change (the first is in it).
"$dict" export "$own/字库.mdb" --password fendaqor --format tsv |
  awk -F '\t' -v OFS='\t' 'NR == 4 { $3 = "zzz2" } { print }' > "$folder/second.tsv"
shown=$(use_table "$folder/second.tsv") || fail "the second edit was not shown"
title=$(xdotool getwindowname "$shown")
[ "$title" = "使用编辑后的表：新增 0 行，删除 0 行，修改 1 处，移动 0 行" ] ||
  fail "the second edit was not compared with the edition in use: $title"
xdotool windowfocus --sync "$shown" key Return
for _ in $(seq 100); do [ "$(ls "$own" | grep -c '^字库-.*\.mdb$')" = 1 ] && break; sleep 0.1; done
backup=$(ls "$own" | grep '^字库-[0-9]\{8\}-[0-9]\{6\}\.mdb$') || fail "no dated backup beside it: $(ls "$own")"
has_reading "$own/$backup" zzz1 ||
  fail "the backup is not the edition that was in use"
has_reading "$own/字库.mdb" zzz2 ||
  fail "the second edition is not the user's dictionary"

# Cancelled: nothing written.
before=$(ls -l --time-style=full-iso "$own")
edited_workbook 5 zzz3 "$folder/third.xlsx"
shown=$(use_table "$folder/third.xlsx") || fail "the third edit was not shown"
xdotool windowfocus --sync "$shown" key Escape
for _ in $(seq 100); do [ -z "$(window_id '^使用编辑后的表：' 0.1)" ] && break; done
[ "$(ls -l --time-style=full-iso "$own")" = "$before" ] || fail "a cancelled edition wrote: $(ls "$own")"
kill -0 $program || fail "the program ended"
echo "the menu 编辑 works in the running program"
