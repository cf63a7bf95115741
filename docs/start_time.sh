#!/usr/bin/env bash
# Measures the time from starting the program to its main window being on the screen, under a
# virtual X server, over several runs; prints each run and the median in milliseconds.
# Usage: docs/start_time.sh [build folder, default build] [runs, default 11]
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
runs=${2:-11}

screen=1024x768x24
# shellcheck source=tests/support/virtual_display.sh
source "$(dirname "$0")/../tests/support/virtual_display.sh" "$build" "$runs"

times=()
for ((run = 0; run <= runs; run++)); do
  start=$(date +%s%N)
  "$build/bin/velkaro" &
  program=$!
  until main_window_id >/dev/null; do
    kill -0 $program 2>/dev/null || { echo "the program ended before its window appeared" >&2; exit 1; }
  done
  end=$(date +%s%N)
  kill $program
  wait $program 2>/dev/null || true
  # The first run warms the file cache and is not counted.
  [ $run -eq 0 ] && continue
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "run $run: $ms ms"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print "median: " a[int((NR + 1) / 2)] " ms" }'
