#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The user's velkaro.ini on a FUSE mount whose every read takes 2 s: the program puts up its
# notice, naming the settings file, within a second, and then its window.
# Exits 77 (skipped) where no FUSE file system can be mounted.
# Usage: tests/app/slow_settings_in_program.sh BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
# shellcheck source=tests/support/skip_without_fuse.sh
source "$root/tests/support/skip_without_fuse.sh"
screen=1024x768x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build"

folder=$(mktemp -d)
mount=$XDG_CONFIG_HOME/velkaro
helper=
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  if [ -n "$helper" ]; then
    fusermount3 -uz "$mount" 2>/dev/null || true
    kill "$helper" 2>/dev/null || true
    wait "$helper" 2>/dev/null || true
  fi
  rm -rf "$folder" "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cp "$build/bin/velkaro" "$folder/"
ln -s "$build/bin/data" "$folder/data"
printf '[dictionary]\npassword = fendaqor\n' > "$folder/settings.ini"
mkdir -p "$mount"
/usr/bin/python3 "$root/tests/support/failing_mount.py" "$folder/settings.ini" "$mount" velkaro.ini \
  --delay 2 &
helper=$!
for _ in $(seq 200); do
  [ -e "$mount/velkaro.ini" ] && break
  sleep 0.05
done
[ -e "$mount/velkaro.ini" ] || { echo "skipped: the FUSE mount did not come up"; exit 77; }

began=$(date +%s%N)
"$folder/velkaro" &
program=$!
notice=
until notice=$(xdotool search --onlyvisible --name '正在读取设置文件' 2>/dev/null | head -n 1) &&
  [ -n "$notice" ]; do
  [ $(($(date +%s%N) - began)) -lt 1000000000 ] || fail "no notice within 1 s"
  sleep 0.05
done
wait_for_main_window 30 >/dev/null || fail "no main window after 30 s"
xdotool search --onlyvisible --name '正在读取' >/dev/null 2>&1 && fail "the notice stayed up"
echo "ok: a slow settings file gets its notice, then the window"
