#!/usr/bin/env bash
# Takes pictures of the main window as it starts, under a virtual X server, at scale 1 and 2:
# docs/main-window.png and docs/main-window@2x.png.
# Usage: docs/screenshots.sh [build folder, default build]
# Needs xvfb, x11-utils and imagemagick (all in setup.sh) and a built program with its sample
# dictionary (cmake --build build).
set -euo pipefail

docs=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)

if [ -z "${VELKARO_SCREENSHOT_DISPLAY:-}" ]; then
  exec env VELKARO_SCREENSHOT_DISPLAY=1 \
    xvfb-run -a -s "-screen 0 1920x1400x24 -dpi 96" "$0" "$build"
fi

# A runtime folder of our own, so Qt does not complain about a missing one.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

# The id of the top-level window whose title begins with "Velkaro<", once it is on the screen.
main_window_id() {
  local id
  id=$(xwininfo -root -children 2>/dev/null | awk '/"Velkaro</ { print $1; exit }')
  [ -n "$id" ] && xwininfo -id "$id" | grep -q 'IsViewable' && echo "$id"
}

shoot() {
  local scale=$1 picture=$2 id="" tries=0
  QT_SCALE_FACTOR=$scale "$build/bin/velkaro" &
  local program=$!
  while [ -z "$id" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 500 ] || ! kill -0 $program 2>/dev/null; then
      echo "the main window did not appear (scale $scale)" >&2
      kill $program 2>/dev/null || true
      return 1
    fi
    sleep 0.02
    id=$(main_window_id) || true
  done
  sleep 1  # let the first paint finish
  import -window "$id" "$picture"
  kill $program
  wait $program 2>/dev/null || true
  echo "wrote $picture"
}

shoot 1 "$docs/main-window.png"
shoot 2 "$docs/main-window@2x.png"
