#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built program on folders whose files cannot be used, under a virtual X server: it shows
# its message box and no main window, and once the box is closed it ends with exit status 1.
# Usage: tests/app/open_failure_in_program.sh BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
screen=1024x768x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build"

folder=$(mktemp -d)
program=
trap 'end_processes $program; rm -rf "$folder" "$XDG_RUNTIME_DIR"' EXIT
cp "$build/bin/velkaro" "$folder/"

fail() {
  echo "FAILED ($1): $2" >&2
  exit 1
}

# Starts the program in $folder, closes its message box with Enter, and checks how it ended.
expect_failure() {
  expect_start_failure "$1"
  echo "ok: $1"
}

expect_failure "missing dictionary"

mkdir "$folder/data"
cp "$build/bin/data/字库.mdb" "$folder/data/"
printf '[dictionary]\npassword = wrong\n' > "$folder/velkaro.ini"
expect_failure "wrong password"

printf '[dictionary\n' > "$folder/velkaro.ini"
expect_failure "malformed settings file"

# A FIFO in place of the settings file is refused at once, not waited on.
rm "$folder/velkaro.ini"
mkfifo "$folder/velkaro.ini"
expect_failure "settings file is a FIFO"
