#!/usr/bin/env bash
# An interstitial in a real window on a virtual X server, driven by real X input: the first level
# is thrown by a click, its end screen left by a click on its button once the ads provider has had
# time to load an interstitial; the interstitial appears over the game, its close button shows
# after the ad's countdown and a real click on it closes the ad; then play goes on: the next level
# is thrown and ends. A second run stops (SIGTERM) while the interstitial is up and keeps that frame
# as <picture folder>/window-interstitial.png.
#
# The end-screen button sits centred at 22 % of the height from the bottom; the ad's close button
# in the top-right corner, 36 + 60 reference pixels (of 1080 x 1920) in from both edges.
#
# Usage: windowed_interstitial.sh <tossline> <picture folder>. Exits 77 (skipped) when Xvfb,
# xdotool or jq is missing.
set -euo pipefail
tossline=$1
pictures=$2
source "$(dirname "$0")/../../testing/xvfb-session.sh"
need_tools Xvfb xdotool jq
begin_session
mkdir -p "$pictures"

fail() { fail_with_ads "$@"; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
levels_reported() { [ -s "$work/report.json" ] && jq -e ".levels | length >= $1" "$work/report.json" >/dev/null 2>&1; }

start_xvfb "$work" || fail "Xvfb did not start"

# Starts the game in a 540 x 960 window ("$@" added), throws the first level and leaves its end
# screen once the provider has had its first loads; returns when the interstitial is up.
play_to_the_interstitial() {
  rm -rf "$work/data" "$work/report.json"
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$tossline" --window 540x960 --report "$work/report.json" \
    --data-dir "$work/data" "$@" >"$work/game.log" 2>&1 &
  app_pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tossline$' | head -n 1) ||
    fail "no window titled Tossline appeared"
  sleep 2.5
  click 270 480
  wait_for 30 levels_reported 1 || fail "the first level did not end after the click"
  wait_for 30 'logged "ads provider MoPubProvider initialised"' || fail "the ads provider did not start"
  sleep 6  # a failed first load, then a filled one (fill rate 0.8, 1.5 s each)
  click 270 $((960 * 78 / 100))
  wait_for 10 'logged "ad shown: interstitial"' || fail "no interstitial appeared after leaving the end screen"
}

play_to_the_interstitial --levels 2
logged 'ad request: interstitial "level_end" goes to provider' || fail "the interstitial was not the provider's"
sleep 6  # the countdown (5 s) before the close button shows
click 492 48
wait_for 10 'logged "ad closed: interstitial"' || fail "the click on the close button did not close the ad"
# Play goes on: the next level takes a press and ends.
sleep 3
click 270 480
wait_for 30 levels_reported 2 || fail "the level after the ad did not end"
wait_for 10 '! kill -0 "$app_pid" 2>/dev/null' || fail "the game did not quit after two levels"
app_pid=""
jq -e '.levels[1].quality | type == "number"' "$work/report.json" >/dev/null || fail "the second level took no press"
jq -e '[.ads[] | select(.kind == "interstitial")][0] | .displayed and .outcome == "closed"' "$work/report.json" \
  >/dev/null || fail "the report does not show the interstitial closed"
echo "interstitial shown after the end screen, closed by a click, and the next level played"

play_to_the_interstitial --screenshot "$pictures/window-interstitial.png"
sleep 1
kill -TERM "$app_pid"
wait_for 15 '! kill -0 "$app_pid" 2>/dev/null' || fail "the game did not end on SIGTERM"
app_pid=""
[ -s "$pictures/window-interstitial.png" ] || fail "no picture of the interstitial"
echo "picture: $pictures/window-interstitial.png"
