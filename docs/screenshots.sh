#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the pictures of the README and docs/ of of the running program under a virtual X server with a window
# manager (openbox), so that each window has its title bar and frame:
#   main-window.png, main-window-dark.png  the main window after the reading ngaa6 and its
#                                          sixth candidate 𧧝 (Extension B, as are characters in
#                                          its notes), in a light and a dark palette
#   main-window@2x.png                     the same at twice the scale
#   about-window.png                       the About window
#   find-window.png                        the find window with the reading jat typed, no tone
#   prompt.png                             the prompt that Command1 shows on an empty Text1
#   help-viewer.png, help-viewer-dark.png  the help viewer at its default topic
# The dark palette is a desktop's own: Qt's qt6ct platform theme with its "darker" colours.
# Usage: docs/screenshots.sh [build folder, default build] [picture folder, default docs]
# Needs xvfb, x11-utils, xdotool, imagemagick, openbox and qt6ct (all in setup.sh) and a built
# program with its sample dictionary (cmake --build build).
set -euo pipefail

docs=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
pictures=$(cd "${2:-$docs}" && pwd)

screen=1920x1400x24
# shellcheck source=tests/support/virtual_display.sh
source "$docs/../tests/support/virtual_display.sh" "$build" "$pictures"

openbox --sm-disable >/dev/null 2>&1 &
window_manager=$!
program=
trap 'kill $program $window_manager 2>/dev/null || true; rm -rf "$XDG_RUNTIME_DIR"' EXIT
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.05; done

# qt6ct's settings for the dark palette, in a configuration folder of their own.
dark_config="$XDG_RUNTIME_DIR/config"
mkdir -p "$dark_config/qt6ct"
cat > "$dark_config/qt6ct/qt6ct.conf" <<'CONF'
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion
CONF

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Starts the program in palette $1 (light or dark) at scale $2 and waits for its main window,
# whose id it leaves in $main.
start() {
  if [ "$1" = dark ]; then
    QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$dark_config" QT_SCALE_FACTOR=$2 \
      "$build/bin/velkaro" &
  else
    QT_SCALE_FACTOR=$2 "$build/bin/velkaro" &
  fi
  program=$!
  main=$(window_id '^Velkaro<' 20) || fail "the main window did not appear"
  xdotool windowactivate --sync "$main"
}

stop() {
  kill $program
  wait $program 2>/dev/null || true
}

# The window $1 with its frame into $pictures/$2.
picture() {
  sleep 1  # let the first paint finish
  import -frame -window "$1" "$pictures/$2"
  echo "wrote $pictures/$2"
}

# From Command1, where the focus starts: Tab to Text2, type the reading, Enter; Tab to List1,
# where the first Down selects the first candidate, and move down to the sixth.
look_up_ngaa6() {
  xdotool key --delay 50 Tab Tab Tab
  xdotool type --delay 50 ngaa6
  xdotool key Return
  xdotool key --delay 50 Tab Tab
  xdotool key --delay 50 Down Down Down Down Down Down
}

# Item $1 (from 1) of the menu 帮助, the last menu (Left from the first goes round to it and
# opens it at its first item); waits for the window titled like $2 and prints its id.
from_menu() {
  local id
  for _ in 1 2 3; do
    xdotool mousemove --window "$main" 16 10 click 1
    sleep 0.5
    xdotool key --delay 50 Left $(for _ in $(seq 2 "$1"); do echo Down; done) Return
    id=$(window_id "$2" 5) && { echo "$id"; return 0; }
    xdotool key Escape
  done
  return 1
}

for palette in light dark; do
  suffix=${palette/light/}
  suffix=${suffix:+-$palette}
  start "$palette" 1
  if [ "$palette" = light ]; then
    xdotool key Return  # Command1 with Text1 empty
    prompt=$(window_id '^提示$') || fail "no prompt"
    picture "$prompt" prompt.png
    xdotool key Return
  fi
  look_up_ngaa6
  picture "$main" "main-window$suffix.png"
  viewer=$(from_menu 1 '^欢迎使用 Velkaro - Velkaro 帮助$') || fail "no help viewer"
  picture "$viewer" "help-viewer$suffix.png"
  if [ "$palette" = light ]; then
    xdotool windowactivate --sync "$main"
    about=$(from_menu 2 '^关于 Velkaro$') || fail "no About window"
    picture "$about" about-window.png
    xdotool windowactivate --sync "$main" key ctrl+f
    find=$(window_id '^查找$') || fail "no find window"
    xdotool windowactivate --sync "$find"
    xdotool type --delay 50 jat
    picture "$find" find-window.png
  fi
  stop
done

start light 2
look_up_ngaa6
picture "$main" "main-window@2x.png"
stop
