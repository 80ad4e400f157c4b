#!/usr/bin/env bash
# How a headless run ends when its surroundings fail it, as a supervisor or a shell sees it:
# - SIGTERM or SIGINT mid-run ends it like Quit: the loop's summary line, exit status 0;
# - a --report path that cannot be written is refused at start with a message naming it;
# - a data folder that cannot hold the settings: the game plays on, says where it could not save,
#   and exits non-zero because the run's settings are lost;
# - a run whose time is up while the rewarded video of the win screen is still showing ends like
#   any other: summary line, exit status 0.
#
# Usage: exit_status.sh <tossline executable>.
set -uo pipefail

tossline=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for signal in TERM INT; do
  data="$work/data-$signal"
  "$tossline" --headless --seconds 100000 --data-dir "$data" >"$work/out-$signal" 2>&1 &
  pid=$!
  # The store file appears once the engine is up; frames run from then on.
  for _ in $(seq 300); do
    [ -e "$data/settings.sqlite" ] && break
    sleep 0.1
  done
  sleep 0.5
  kill "-$signal" "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "SIG$signal: exit status $status"
  grep -Eq '^Ran [0-9]+ frames' "$work/out-$signal" || fail "SIG$signal: no summary line: $(cat "$work/out-$signal")"
done

mkdir "$work/folder"
"$tossline" --headless --autoplay quality:0.9 --levels 1 --data-dir "$work/data" --report "$work/folder" \
  >"$work/out-report" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "--report to a folder: exit status 0"
grep -q "cannot write the level report to '$work/folder'" "$work/out-report" ||
  fail "--report to a folder: $(cat "$work/out-report")"

touch "$work/not-a-folder"
"$tossline" --headless --autoplay quality:0.9 --levels 1 --data-dir "$work/not-a-folder" >"$work/out-data" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "a data folder that is a file: exit status 0"
grep -q "^level 0 " "$work/out-data" || fail "a data folder that is a file: the level was not played"
grep -q "could not be saved to '$work/not-a-folder/settings.sqlite'" "$work/out-data" ||
  fail "a data folder that is a file: $(cat "$work/out-data")"

# The first win screen's offer is taken at about 14 s of game time, and the video runs longer.
"$tossline" --headless --autoplay quality:0.9 --seconds 14.5 --data-dir "$work/data-video" >"$work/out-video" 2>&1
status=$?
if ! grep -q 'ad shown: rewarded' "$work/out-video" || grep -Eq '^ad (closed|rewarded|canceled|failed): rewarded' "$work/out-video"; then
  fail "the run did not end during the rewarded video: $(grep '^ad ' "$work/out-video")"
fi
[ "$status" -eq 0 ] || fail "ended during the rewarded video: exit status $status"
grep -Eq '^Ran [0-9]+ frames' "$work/out-video" || fail "ended during the rewarded video: no summary line"

exit $((failures > 0))
