# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that start the program: runs the calling script again under a
# virtual X server of its own with its own runtime folder, and finds the program's windows.
# The caller sets `screen` (e.g. 1024x768x24) before sourcing and passes its arguments on.

# Runs "$@" with DISPLAY on a new Xvfb, which picks a free display itself (-displayfd), so that
# servers started at the same time never race for one, and never resets (-noreset: a program
# started while it resets after its last client has gone cannot connect); ends the server after.
run_on_virtual_display() {
  local number_file server status=0
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -dpi 96 -nolisten tcp -noreset \
    3> "$number_file" 2> /dev/null &
  server=$!
  for _ in $(seq 600); do
    [ -s "$number_file" ] || ! kill -0 $server 2> /dev/null && break
    sleep 0.05
  done
  if [ -s "$number_file" ]; then
    DISPLAY=:$(head -n 1 "$number_file") VELKARO_VIRTUAL_DISPLAY=1 "$@" || status=$?
  else
    echo "FAILED: Xvfb did not start" >&2
    status=1
  fi
  kill $server 2> /dev/null || true
  wait $server 2> /dev/null || true
  rm -f "$number_file"
  return $status
}

if [ -z "${VELKARO_VIRTUAL_DISPLAY:-}" ]; then
  run_on_virtual_display "$0" "$@"
  exit $?
fi

XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
# The user's own folders, empty: the program reads none of the files of the user running a test.
export XDG_DATA_HOME=$XDG_RUNTIME_DIR/data XDG_CONFIG_HOME=$XDG_RUNTIME_DIR/config
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

# Ends the processes given (children of the caller) and waits for them, so that none of them
# writes into a scratch folder while it is removed.
end_processes() {
  local pid
  for pid in "$@"; do kill "$pid" 2> /dev/null || true; done
  for pid in "$@"; do wait "$pid" 2> /dev/null || true; done
}

# Prints the id of the top-level window titled "Velkaro<…" once it is on the screen; fails
# before that.
main_window_id() {
  local id
  id=$(xwininfo -root -children 2>/dev/null | awk '/"Velkaro</ { print $1; exit }')
  [ -n "$id" ] && xwininfo -id "$id" | grep -q 'IsViewable' && echo "$id"
}

# Prints the main window's id once it is on the screen, waiting up to $1 seconds; fails when it
# has not appeared by then.
wait_for_main_window() {
  for _ in $(seq $(($1 * 10))); do
    main_window_id && return 0
    sleep 0.1
  done
  main_window_id
}

# The id of the visible window whose title matches the regular expression $1, waiting up to $2
# seconds (default 30) for it to appear.
window_id() {
  timeout "${2:-30}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# Pictures into $1, with import and the arguments after $2 (e.g. -window ID), what has been
# painted and then fallen quiet: more than one colour, and the same picture for a second (six
# pictures in a row). Waits up to $2 seconds; fails when it has not settled by then.
picture_when_settled() {
  local picture=$1 deadline=$((SECONDS + $2)) next="${1%.png}.next.png" same=0
  shift 2
  import "$@" "$picture"
  while [ $SECONDS -lt $deadline ]; do
    sleep 0.2
    import "$@" "$next"
    if cmp -s "$picture" "$next" && [ "$(convert "$picture" -format %k info:)" -gt 1 ]; then
      same=$((same + 1))
      if [ $same -ge 5 ]; then
        rm -f "$next"
        return 0
      fi
    else
      same=0
      mv "$next" "$picture"
    fi
  done
  rm -f "$next"
  return 1
}

# Starts "$folder/velkaro", which must show its message box within $2 seconds (default 30) and
# no main window, and end with exit status 1 once the box is closed; $1 names the case. The
# caller's `fail NAME REASON` reports a failure; `program` holds the process while it runs.
expect_start_failure() {
  local name=$1 box status=0
  "$folder/velkaro" &
  program=$!
  box=$(window_id '^Velkaro$' "${2:-30}") || fail "$name" "no message box within ${2:-30} s"
  main_window_id >/dev/null && fail "$name" "the main window was shown"
  xdotool windowfocus --sync "$box" key Return
  wait $program || status=$?
  program=
  [ $status -eq 1 ] || fail "$name" "exit status $status, not 1"
}

# The popup menu of process $1 on the screen, if any: a window of its that no window manager
# would manage (override-redirect), as Qt's menus are; prints its id.
shown_menu() {
  local window
  for window in $(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null); do
    xwininfo -id "$window" | grep -q 'Override Redirect State: yes' && { echo "$window"; return 0; }
  done
  return 1
}

# Whether a popup menu of process $1 is on the screen.
menu_shown() { shown_menu "$1" >/dev/null; }

# Waits up to $3 seconds until process $1 shows a popup menu other than window $2; prints its id.
wait_for_other_menu() {
  local deadline=$(($(date +%s) + $3)) window
  while [ "$(date +%s)" -le "$deadline" ]; do
    window=$(shown_menu "$1") && [ "$window" != "$2" ] && { echo "$window"; return 0; }
    sleep 0.05
  done
  return 1
}

# Waits up to $3 seconds until a popup menu of process $1 is shown ($2 yes) or gone ($2 no).
wait_for_menu() {
  local deadline=$(($(date +%s) + $3))
  while [ "$(date +%s)" -le "$deadline" ]; do
    if menu_shown "$1"; then [ "$2" = yes ] && return 0; else [ "$2" = no ] && return 0; fi
    sleep 0.05
  done
  return 1
}

# Opens the last menu of window $2 of process $1 at its first item: the first menu opened by a
# click, then Left, which goes round to the last; fails when a popup does not show within 5 s.
open_last_menu() {
  local first
  xdotool mousemove --window "$2" 16 10 click 1
  wait_for_menu "$1" yes 5 || return 1
  first=$(shown_menu "$1") || return 1
  xdotool key Left
  wait_for_other_menu "$1" "$first" 5 >/dev/null
}
