# Sourced by the tests that drive a real window on a virtual X server (bash, set -euo pipefail).
#
#   need_tools Xvfb xdotool ...   exits 77 (skipped) when one of them is not installed
#   begin_session                 makes a temporary folder `work`; at exit the program under test
#                                 (its pid in app_pid) and the server are killed, the folder removed
#   wait_for SECONDS CONDITION    polls the shell condition every 0.2 s; false when it never held
#   start_xvfb FOLDER             starts the server on a free display, its files in FOLDER; sets
#                                 xvfb_pid, exports DISPLAY and turns leak checking off for the
#                                 programs started after it; false when it does not come up
#   fail_with_ads MESSAGE         for the runs with ads: prints MESSAGE, the ads of
#                                 $work/report.json and the last lines of $work/game.log; exits 1
#   logged TEXT                   whether $work/game.log has a line with TEXT
#

need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
}

begin_session() {
  work=$(mktemp -d)
  xvfb_pid=""
  app_pid=""
  trap end_session EXIT
}

end_session() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}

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

start_xvfb() {
  local folder=$1
  # The server picks a free display itself and writes its number to fd 3.
  Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for 20 "[ -s '$folder/display' ]" || return 1
  DISPLAY=":$(head -n 1 "$folder/display")"
  export DISPLAY
  # Under AddressSanitizer the X11 session's libraries (D-Bus, and those SDL loads and unloads) leave
  # allocations at exit that are not ours, now and then; the programs' own code runs leak-checked in
  # the headless and offscreen tests.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  export ASAN_OPTIONS
}

fail_with_ads() {
  echo "FAIL: $*"
  [ -s "$work/report.json" ] && jq -c '.ads' "$work/report.json"
  echo "--- game output (last lines)"
  tail -n 30 "$work/game.log" 2>/dev/null || true
  exit 1
}

logged() { grep -q "$1" "$work/game.log"; }
