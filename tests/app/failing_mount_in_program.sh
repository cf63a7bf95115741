#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A dictionary on a FUSE mount whose reads fail (EIO past its first 3 MB) or are slow (1.5 s a
# read), and a settings file whose reads fail: velkaro-dict and the program report the I/O
# error, naming the file, instead of hanging; on the slow mount the program puts up its notice
# while the dictionary is read, then its window. The limits are ones only a hang reaches.
# Exits 77 (skipped) where no FUSE file system can be mounted.
# Usage: tests/app/failing_mount_in_program.sh BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
mount_helper="$root/tests/support/failing_mount.py"

helper=
settings_helper=
program=
# Ends $1 and waits for it, by SIGKILL if SIGTERM has not ended it within 2 s.
end_process() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 40); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  [ -n "$program" ] && end_process "$program"
  if [ -n "$helper" ]; then
    fusermount3 -uz "$folder/data" 2>/dev/null || true
    end_process "$helper"
  fi
  if [ -n "$settings_helper" ]; then
    fusermount3 -uz "$folder/settings-mount" 2>/dev/null || true
    end_process "$settings_helper"
  fi
  rm -rf "$folder"
}
# shellcheck source=tests/support/skip_without_fuse.sh
source "$root/tests/support/skip_without_fuse.sh"
screen=1024x768x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build"
folder=$(mktemp -d)
trap 'cleanup; rm -rf "$XDG_RUNTIME_DIR"' EXIT

fail() {
  echo "FAILED ($1): $2" >&2
  exit 1
}

# Mounts folder $3 holding $4, a view of file $2, with the helper's options $5...; the helper's
# process goes into the variable named $1.
mount_view() {
  local pid_variable=$1 source=$2 mount=$3 name=$4
  shift 4
  mkdir -p "$mount"
  /usr/bin/python3 "$mount_helper" "$source" "$mount" "$name" "$@" &
  printf -v "$pid_variable" '%s' $!
  for _ in $(seq 100); do
    [ -e "$mount/$name" ] && return 0
    sleep 0.05
  done
  echo "skipped: the FUSE mount did not come up"
  exit 77
}

# Mounts $folder/data holding 字库.mdb, a view of $1, with the helper's options $2...
mount_dictionary() {
  local source=$1
  shift
  mount_view helper "$source" "$folder/data" 字库.mdb "$@"
}

unmount_dictionary() {
  fusermount3 -u "$folder/data"
  end_process "$helper"
  helper=
}

cp "$build/bin/velkaro" "$folder/"
sample="$build/bin/data/字库.mdb"
dictionary="$folder/data/字库.mdb"

# Reads past 3 MB fail.
mount_dictionary "$sample" --fail-after 3000000
status=0
errors=$(timeout 30 "$build/bin/velkaro-dict" lookup "$dictionary" --glyph 日 2>&1 >/dev/null) ||
  status=$?
[ $status -eq 1 ] || fail "tool on EIO" "exit status $status, not 1 within 30 s"
[ "$errors" = "velkaro-dict: $dictionary: cannot be read: Input/output error" ] ||
  fail "tool on EIO" "said: $errors"
echo "ok: velkaro-dict on a failing mount"

expect_start_failure "program on EIO" 20
echo "ok: the program on a failing mount"
unmount_dictionary

# The settings file on a mount whose every read fails: the program says so (well before the
# 30 s a read that never returns would take).
printf '[dictionary]\npassword = fendaqor\n' > "$folder/settings.ini"
mount_view settings_helper "$folder/settings.ini" "$folder/settings-mount" velkaro.ini --fail-after 0
ln -s "$folder/settings-mount/velkaro.ini" "$folder/velkaro.ini"
cp "$sample" "$folder/data/字库.mdb"
expect_start_failure "settings on EIO" 20
rm "$folder/velkaro.ini" "$folder/data/字库.mdb"
fusermount3 -u "$folder/settings-mount"
end_process "$settings_helper"
settings_helper=
echo "ok: the program with its settings file on a failing mount"

# Every read takes 1.5 s: a small dictionary, read in a few.
printf '字形\t形音义\t拼音\t例\t相关典籍\n日\t太阳\tjat6\t\t\n' > "$folder/small.tsv"
"$build/bin/velkaro-dict" build "$folder/small.tsv" "$folder/small.mdb" --password fendaqor
mount_dictionary "$folder/small.mdb" --delay 1.5
"$folder/velkaro" &
program=$!
# The notice is up while the dictionary is read, before the main window.
deadline=$((SECONDS + 20))
until xdotool search --onlyvisible --name '正在读取词典' >/dev/null 2>&1; do
  main_window_id >/dev/null && fail "program on a slow mount" "the main window came with no notice"
  [ $SECONDS -lt $deadline ] || fail "program on a slow mount" "no notice within 20 s"
  sleep 0.05
done
wait_for_main_window 60 >/dev/null || fail "program on a slow mount" "no main window after 60 s"
xdotool search --onlyvisible --name '正在读取词典' >/dev/null 2>&1 &&
  fail "program on a slow mount" "the notice stayed up"
echo "ok: the program on a slow mount"
