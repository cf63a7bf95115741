#!/usr/bin/env bash
# Takes pictures of the main window as it starts, under a virtual X server, at scale 1 and 2:
# docs/main-window.png and docs/main-window@2x.png.
# Usage: docs/screenshots.sh [build folder, default build]
# Needs xvfb, x11-utils and imagemagick (all in setup.sh) and a built program with its sample
# dictionary (cmake --build build).
set -euo pipefail

docs=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)

screen=1920x1400x24
# shellcheck source=docs/virtual_display.sh
source "$docs/virtual_display.sh" "$build"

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
