#!/usr/bin/env bash
# The autoplayer in a real window on a virtual X server: three levels played with the game's ads,
# at least one interstitial shown over the game and closed by the autoplayer once its close button
# is due, and the run quits after the third level. A second run stops (SIGTERM) while an
# interstitial is up and keeps that frame as <picture folder>/window-autoplay-interstitial.png.
#
# Usage: windowed_autoplay.sh <tossline> <picture folder>. Exits 77 (skipped) when Xvfb, xdotool
# or jq is missing.
set -euo pipefail
tossline=$1
pictures=$2
source "$(dirname "$0")/../../testing/xvfb-session.sh"
need_tools Xvfb xdotool jq
begin_session
mkdir -p "$pictures"

fail() { fail_with_ads "$@"; }

start_xvfb "$work" || fail "Xvfb did not start"

# Starts the autoplayed game in a 540 x 960 window ("$@" added).
autoplay() {
  rm -rf "$work/data" "$work/report.json"
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$tossline" --window 540x960 --autoplay quality:0.9 \
    --report "$work/report.json" --data-dir "$work/data" "$@" >"$work/game.log" 2>&1 &
  app_pid=$!
}

autoplay --levels 3
wait_for 120 '! kill -0 "$app_pid" 2>/dev/null' || fail "the game did not quit after three levels"
wait "$app_pid" || fail "the game exited with status $?"
app_pid=""
jq -e '.levels | length == 3 and all(.result == "win")' "$work/report.json" >/dev/null ||
  fail "the report does not show three won levels"
jq -e '[.ads[] | select(.kind == "interstitial" and .displayed and .outcome == "closed")] | length >= 1' \
  "$work/report.json" >/dev/null || fail "no interstitial was shown and closed"
echo "three levels autoplayed in a window, $(jq '[.ads[] | select(.kind == "interstitial" and .displayed)] | length' \
  "$work/report.json") interstitial(s) shown and closed"

autoplay --screenshot "$pictures/window-autoplay-interstitial.png"
wait_for 90 'logged "ad shown: interstitial"' || fail "no interstitial appeared"
sleep 1
kill -TERM "$app_pid"
wait_for 15 '! kill -0 "$app_pid" 2>/dev/null' || fail "the game did not end on SIGTERM"
app_pid=""
[ -s "$pictures/window-autoplay-interstitial.png" ] || fail "no picture of the interstitial"
echo "picture: $pictures/window-autoplay-interstitial.png"
