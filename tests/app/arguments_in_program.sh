#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program takes no command-line arguments, Qt's own options included: started with
# -platform offscreen, -reverse, -style and more, it shows the same window, pixel for pixel, as
# started with none (under a virtual X server, the platform chosen by the environment).
# Usage: tests/app/arguments_in_program.sh BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
screen=1024x768x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build"

pictures=$(mktemp -d)
trap 'end_processes $program; rm -rf "$pictures" "$XDG_RUNTIME_DIR"' EXIT
program=

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Starts the program with the arguments given, pictures its main window into $pictures/$1.png
# and ends it.
picture_with() {
  local name=$1 id
  shift
  "$build/bin/velkaro" "$@" &
  program=$!
  id=$(window_id '^Velkaro<' 20) || fail "no main window with arguments: $*"
  picture_when_settled "$pictures/$name.png" 30 -window "$id" ||
    fail "the window did not settle with arguments: $*"
  kill $program
  wait $program 2>/dev/null || true
}

picture_with plain
picture_with options -platform offscreen -reverse -style windows -qwindowgeometry 300x200+40+40 \
  -qwindowtitle other -stylesheet /nonexistent.qss -name other -session none --help data/x.mdb
differing=$(compare -metric AE "$pictures/plain.png" "$pictures/options.png" null: 2>&1) ||
  fail "the window differs in $differing pixels when started with arguments"
echo "the program ignores its command-line arguments"
