#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built program under a virtual X server: once its main window is shown it has mapped
# neither its help module (chmlib), nor its sound module (libsndfile, the PulseAudio client), nor
# its editor module (the workbooks: libzip, libxlsxwriter); they are loaded only when first needed.
# Usage: tests/app/lazy_modules_in_program.sh BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
screen=1024x768x24
# shellcheck source=tests/support/virtual_display.sh
source "$root/tests/support/virtual_display.sh" "$build"

"$build/bin/velkaro" &
program=$!
trap 'end_processes $program; rm -rf "$XDG_RUNTIME_DIR"' EXIT

window_id '^Velkaro<' 20 >/dev/null || { echo "FAILED: the main window did not appear" >&2; exit 1; }
libraries=$(grep -oE '/[^ ]+\.so[.0-9]*$' "/proc/$program/maps" | sort -u)
grep -q '/libQt6Widgets\.so' <<<"$libraries" || { echo "FAILED: no libraries seen" >&2; exit 1; }
for unwanted in libvelkaro-help libchm libvelkaro-sound libsndfile libpulse libvelkaro-editor \
  libzip libxlsxwriter; do
  if grep -q "/$unwanted\.so" <<<"$libraries"; then
    echo "FAILED: $unwanted is loaded at start" >&2
    exit 1
  fi
done
echo "the program starts without its help, sound and editor modules"
