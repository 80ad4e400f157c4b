#!/usr/bin/env bash
# Ten levels headless with the game's ads against the development backend, run on its own so that
# its request lines can be counted: the report lists every ad request (an interstitial on leaving
# each end screen, a rewarded video offered on each win) with who served it, its outcome and the
# analytics events it sent; every shown ad sent its "ad" event; every house ad shown reported its
# display; every paid impression the mediation reported reached the impression collector exactly
# once, or waits in the stored queue when the run ended during its upload.
#
# Usage: ads_headless.sh <tossline> <tossline-backend> <content dir>. Exits 77 (skipped) without jq
# or sqlite3.
set -euo pipefail
tossline=$1
backend=$2
content=$3
for tool in jq sqlite3; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
work=$(mktemp -d)
backend_pid=""
cleanup() {
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  [ -f "$work/report.json" ] && jq -c '.ads[]?' "$work/report.json" | head -40
  exit 1
}

"$backend" --port 0 --data-dir "$work/backend" --files "$content/cdn" --content-dir "$content" >"$work/backend.out" 2>&1 &
backend_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's|^tossline-backend listening on http://127.0.0.1:\([0-9]*\)$|\1|p' "$work/backend.out")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || fail "the backend printed no address: $(cat "$work/backend.out")"

"$tossline" --headless --autoplay quality:0.9 --levels 10 --server "http://127.0.0.1:$port" \
  --data-dir "$work/data" --report "$work/report.json" >"$work/out" 2>"$work/log" || fail "the run failed: $(tail "$work/log")"
kill "$backend_pid" && wait "$backend_pid" || true
backend_pid=""

report="$work/report.json"
jq -e '.levels | length == 10' "$report" >/dev/null || fail "not ten levels"
wins=$(jq '[.levels[] | select(.outcome == "win")] | length' "$report")
# Leaving the tenth end screen is not asked for: the run ends on it.
jq -e '[.ads[] | select(.kind == "interstitial")] | length >= 9' "$report" >/dev/null ||
  fail "fewer than nine interstitial requests"
[ "$(jq '[.ads[] | select(.kind == "rewarded")] | length' "$report")" -ge $((wins - 1)) ] ||
  fail "the win screens' rewarded offers were not all taken ($wins wins)"
jq -e 'all(.ads[]; (.turn | IN("provider", "house", "none")) and
                   (.outcome | IN("closed", "rewarded", "canceled", "failed")))' "$report" >/dev/null ||
  fail "a request without its turn or outcome"
jq -e 'all(.ads[] | select(.turn == "none"); .outcome == "failed" and (.displayed | not))' "$report" >/dev/null ||
  fail "a request nobody served did not fail"
# Once the provider has started, its ads are served: some of each kind were shown.
for kind in interstitial rewarded; do
  jq -e --arg k "$kind" '[.ads[] | select(.kind == $k and .displayed)] | length >= 3' "$report" >/dev/null ||
    fail "fewer than three $kind ads shown"
done
jq -e 'all(.ads[] | select(.displayed); .kind as $k | any(.analyticsEvents[]; startswith("ad(ad_type=" + $k)))' \
  "$report" >/dev/null ||
  fail "a shown ad sent no \"ad\" event"
jq -e 'all(.ads[] | select(.kind == "rewarded" and .outcome == "rewarded"); .displayed)' "$report" >/dev/null ||
  fail "a reward without a display"

# Every paid impression (banners' too) is an "ad_impression" event in the analytics plug-in's call
# log; one still uploading when the run ended waits in the stored queue for the next run.
impressions=$(jq -s '[.[] | select(.method == "logEvent" and .args[0].value == "ad_impression")] | length' \
  "$work/data/analytics-calls.jsonl")
jq -e '[.ads[].analyticsEvents[] | select(startswith("ad_impression("))] | length >= 6' "$report" >/dev/null ||
  fail "fewer than six of the requests' ads were paid impressions"
uploads=$(grep -c '^POST /send-data/v1 200' "$work/backend.out" || true)
queued=$(sqlite3 "$work/data/settings.sqlite" "SELECT value FROM kv WHERE key = 'MP_IMP_LIST'" | jq -s 'map(length) | add // 0')
[ $((uploads + queued)) -eq "$impressions" ] ||
  fail "$impressions impressions, $uploads uploads, $queued queued: $(grep send-data "$work/backend.out")"
# The collector keeps each uploaded impression once: distinct impressions stay distinct records.
stored=$(sqlite3 "$work/backend/backend.sqlite" "SELECT count(*) FROM records WHERE collection = 'impressions'")
[ "$stored" -eq "$uploads" ] || fail "$uploads impressions uploaded, $stored kept by the collector"
# House ads: every house turn shown reports its display, to its tracking address or, for an ad
# without one, as a display event to the queue server.
house=$(jq '[.ads[] | select(.turn == "house" and .displayed)] | length' "$report")
[ "$house" -ge 1 ] || fail "no house ad was shown"
displays=$(grep -cE '^(GET /track/impression|POST /api/event) 200' "$work/backend.out" || true)
[ "$displays" -ge "$house" ] ||
  fail "$house house ads shown, $displays displays reported: $(grep -E 'track|api/event' "$work/backend.out")"

echo "ads: $(jq '.ads | length' "$report") requests over 10 levels ($house by house ads, $displays displays reported); of $impressions impressions $uploads uploaded once each, $queued queued"
