#!/usr/bin/env bash
# Plays two levels of the game in a real window on a virtual X server, driven by real X input:
# a click while the needle swings in the first level (xdotool's click: pressed and released at once,
# as a quick tap is, often within one frame), a click on that level's end-screen button, then a
# press of the space bar in the second level. The level report must show both levels, each
# thrown by its press and ended on an end screen, and the second level following the first one's
# outcome (the next level after a win, the same one after a miss); the game quits after them.
#
# The end-screen buttons are found from the window size alone: both sit centred across the screen
# at 22 % of its height from the bottom, wherever the canvas scales them.
#
# Usage: windowed_play.sh <tossline executable>. Exits 77 (skipped) when Xvfb, xdotool or jq is
# missing.
set -euo pipefail

tossline=$1
for tool in Xvfb xdotool jq; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
finish() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAIL: $*"
  if [ -f "$work/report.json" ]; then cat "$work/report.json"; fi
  echo "--- game output (last lines)"
  tail -n 20 "$work/game.log" 2>/dev/null || true
  exit 1
}

# Polls `condition` (a shell command) every 0.2 s for up to `seconds`; false when it never held.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 5))
  for ((i = 0; i < tries; i++)); do
    if eval "$@"; then return 0; fi
    sleep 0.2
  done
  return 1
}

# A click at x, y in the window: no hold, the button goes down and up at once.
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
}

# The game creates the report file empty at start (to refuse an unwritable path at once); jq answers
# true for an empty input, so the file must hold something first.
levels_reported() {
  [ -s "$work/report.json" ] && jq -e ".levels | length >= $1" "$work/report.json" >/dev/null 2>&1
}

# The server picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for 20 '[ -s "$work/display" ]' || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

# The test environment may ask SDL for its offscreen driver; this test needs the X server.
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$tossline" --window 540x960 --report "$work/report.json" --levels 2 --data-dir "$work/data" \
  >"$work/game.log" 2>&1 &
game_pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tossline$' | head -n 1) ||
  fail "no window titled Tossline appeared"
eval "$(xdotool getwindowgeometry --shell "$window")"  # sets WIDTH and HEIGHT
echo "window $window: ${WIDTH}x${HEIGHT} on $DISPLAY"
[ "$WIDTH" -eq 540 ] && [ "$HEIGHT" -eq 960 ] || fail "the window is ${WIDTH}x${HEIGHT}, not the 540x960 asked for"

# Aiming: the gauge has slid in and its needle swings.
sleep 2.5
click $((WIDTH / 2)) $((HEIGHT / 2))

# The report is written when the end screen shows; its button then leaves the level.
wait_for 30 levels_reported 1 || fail "the first level did not end after the click"
sleep 1
click $((WIDTH / 2)) $((HEIGHT * 78 / 100))

# The second level, thrown with the space bar.
sleep 3
xdotool key --window "$window" space
wait_for 30 levels_reported 2 || fail "the second level did not end after the space bar"
wait_for 10 '! kill -0 "$game_pid" 2>/dev/null' || fail "the game did not quit after two levels"

first=$(jq -c '.levels[0]' "$work/report.json")
second=$(jq -c '.levels[1]' "$work/report.json")
echo "first level:  $first"
echo "second level: $second"
for level in 0 1; do
  jq -e ".levels[$level].quality | type == \"number\"" "$work/report.json" >/dev/null ||
    fail "level report $level shows no press"
  jq -e ".levels[$level].result == \"win\" or .levels[$level].result == \"fail\"" "$work/report.json" >/dev/null ||
    fail "level report $level did not end on an end screen"
done
expected=$(jq '.levels[0] | if .result == "win" then .level + 1 else .level end' "$work/report.json")
actual=$(jq '.levels[1].level' "$work/report.json")
[ "$actual" -eq "$expected" ] || fail "second level is $actual, expected $expected after the first one's outcome"
echo "windowed play passed"
