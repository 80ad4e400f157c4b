#!/usr/bin/env bash
# The ads of the stand-ins in a real window on a virtual X server, driven by real X clicks: a house
# interstitial playing its video over its banner, clicked through and closed with its close button;
# then the mediation simulator's interstitial, whose close button appears once its countdown has
# run out. Each run leaves a screenshot with both ads up in the given folder.
#
# Usage: ads_in_a_window.sh <tossline_ad_preview executable> <picture folder>. Exits 77 (skipped)
# when Xvfb or xdotool is missing.
set -euo pipefail

preview=$1
pictures=$2
source "$(dirname "$0")/../../testing/xvfb-session.sh"
need_tools Xvfb xdotool
mkdir -p "$pictures"

begin_session

fail() {
  echo "FAIL: $*"
  echo "--- preview output"
  cat "$work/out.log" 2>/dev/null || true
  exit 1
}

# "close button at X Y" and the like, printed once both ads are up.
place() {
  sed -n "s/^$1 at \([0-9]*\) \([0-9]*\)$/\1 \2/p" "$work/out.log" | head -n 1
}

click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
}

start_xvfb "$work" || fail "Xvfb did not start"

# Runs the preview with "$@", waits for its window and for both ads; sets `window`.
start() {
  : >"$work/out.log"
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$preview" --width 360 --height 640 "$@" >"$work/out.log" 2>&1 &
  app_pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tossline ad preview$' | head -n 1) ||
    fail "no preview window appeared"
  wait_for 20 '[ -n "$(place banner)" ]' || fail "the ads did not come up"
}

ended() {
  wait_for 15 '! kill -0 "$app_pid" 2>/dev/null' || fail "the preview did not end after the close"
  wait "$app_pid" || fail "the preview says the ad was not closed"
  app_pid=""
}

# A house interstitial and banner of a promoted application, as the file area serves them.
echo "<html></html>" >"$work/page.html"
creatives=$(dirname "$0")/../../content/cdn/crosspromo/skyhop
start --ad house --host-page "$work/page.html" --creative "$creatives/video.mp4" --banner "$creatives/banner_320x50.png" \
  --screenshot "$pictures/real-window-house-interstitial.png"
read -r cx cy <<<"$(place creative)"
click "$cx" "$cy"
wait_for 10 'grep -q "OnAdClicked preview-interstitial" "$work/out.log"' || fail "the click on the creative was no click-through"
read -r x y <<<"$(place "close button")"
click "$x" "$y"
ended
grep -q "core_CrossPromo_Interstitials OnAdHidden preview-interstitial" "$work/out.log" || fail "no OnAdHidden"
echo "house interstitial: clicked through and closed"

# The simulator's interstitial: a press on it is its click; no close button until its countdown
# (2 s) has run out.
start --ad mediation --screenshot "$pictures/real-window-mediation-interstitial.png"
[ -z "$(place "close button")" ] || fail "the close button showed during the countdown"
read -r cx cy <<<"$(place creative)"
click "$cx" "$cy"
wait_for 10 'grep -q "MoPubManager InterstitialClicked" "$work/out.log"' || fail "the click on the ad was not its click"
wait_for 10 '[ -n "$(place "close button")" ]' || fail "no close button after the countdown"
grep -q "InterstitialDismissed" "$work/out.log" && fail "the ad closed before the player closed it"
read -r x y <<<"$(place "close button")"
click "$x" "$y"
ended
grep -q 'MoPubManager InterstitialDismissed \["preview-interstitial"\]' "$work/out.log" || fail "no InterstitialDismissed"
echo "mediation interstitial: closed after its countdown"
echo "ads in a real window passed"
