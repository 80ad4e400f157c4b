#!/usr/bin/env bash
# Plays two levels of the game in a real window on a virtual X server, driven by real X input:
# a click while the needle swings in the first level (xdotool's click: pressed and released at once,
# as a quick tap is, often within one frame), a click on that level's end-screen button, then a
# press of the space bar in the second level. The level report must show both levels, each
# thrown by its press and ended on an end screen, and the second level following the first one's
# outcome (the next level after a win, the same one after a miss); the game quits after them. An
# interstitial shown on leaving the first end screen is closed by a click on its close button.
#
# The end-screen buttons are found from the window size alone: both sit centred across the screen
# at 22 % of its height from the bottom, wherever the canvas scales them.
#
# Usage: windowed_play.sh <tossline executable>. Exits 77 (skipped) when Xvfb, xdotool or jq is
# missing.
set -euo pipefail

tossline=$1
source "$(dirname "$0")/../../testing/xvfb-session.sh"
need_tools Xvfb xdotool jq

begin_session

fail() {
  echo "FAIL: $*"
  if [ -f "$work/report.json" ]; then cat "$work/report.json"; fi
  echo "--- game output (last lines)"
  tail -n 20 "$work/game.log" 2>/dev/null || true
  exit 1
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

start_xvfb "$work" || fail "Xvfb did not start"

# The test environment may ask SDL for its offscreen driver; this test needs the X server.
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$tossline" --window 540x960 --report "$work/report.json" --levels 2 --data-dir "$work/data" \
  >"$work/game.log" 2>&1 &
app_pid=$!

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

# Leaving an end screen may bring an interstitial (a house ad at once, or the provider's once it
# has loaded one); it is closed as a player closes it, with its close button in the top-right
# corner, once the countdown of a provider's ad has run out.
sleep 3
if grep -q "ad shown: interstitial" "$work/game.log"; then
  if grep -q 'ad request: interstitial "level_end" goes to provider' "$work/game.log"; then sleep 6; fi
  click $((WIDTH * 492 / 540)) $((HEIGHT * 48 / 960))
  wait_for 10 'grep -q "ad closed: interstitial" "$work/game.log"' || fail "the interstitial did not close"
  sleep 3
fi

# The second level, thrown with the space bar.
xdotool key --window "$window" space
wait_for 30 levels_reported 2 || fail "the second level did not end after the space bar"
wait_for 10 '! kill -0 "$app_pid" 2>/dev/null' || fail "the game did not quit after two levels"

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
