# Sourced by the tests that play the game in a real window on a virtual X server: skips (77) when
# Xvfb, xdotool or jq is missing, makes the scratch folder $work, starts Xvfb on a free display
# (DISPLAY set) and stops it and a running game ($game_pid) on exit. The sourcing test defines
# fail() and sets $window before it clicks.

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
wait_for 20 '[ -s "$work/display" ]' || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
