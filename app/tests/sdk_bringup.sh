#!/usr/bin/env bash
# Plays two levels headless and checks the SDK's bring-up as a user would see it: the privacy popup's
# stand-in answers the consent question, the remote values arrive, and the log shows the bring-up
# steps in their order, each with its time, the times never going back; the level report carries the
# same steps in its "sdk" section and says the ads provider was started.
#
# Usage: sdk_bringup.sh <tossline executable>. Exits 77 (skipped) when jq is missing.
set -euo pipefail

tossline=$1
if ! command -v jq >/dev/null; then
  echo "skipped: jq is not installed"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tossline" --headless --autoplay quality:0.9 --levels 2 --data-dir "$work/data" --report "$work/report.json" \
  >"$work/out" 2>"$work/log"

fail() {
  echo "FAILED: $*"
  echo "--- log"
  cat "$work/log"
  exit 1
}

grep -q "ShowTosAndPrivacyPolicyPopup\|AskForConsentAsync for type PrivacyPolicy, Analytics" "$work/log" ||
  fail "the privacy popup was not shown"
grep -q "consent type 'Analytics' status changed from 'Unknown' to 'Granted'" "$work/log" ||
  fail "the popup's stand-in did not answer the analytics question"

# The steps in the order they must come, each matched at the start of a "ZKSDK: ... at N s" line.
steps=(
  "configuration loaded, [0-9]+ local parameters"
  "native analytics receiver created"
  "first session"
  "social plug-in initialisation requested"
  "AppsFlyerProvider created"
  "analytics consent applied: granted"
  "remote configuration started"
  "ads wait for the first remote fetch"
  "remote configuration fetched, [1-9][0-9]* remote values"
  "ads chain started"
  "ads wait 3.00 s for a deep link"
  "ads provider starting"
)
grep -E "^ZKSDK: .* at [0-9]+\.[0-9]{2} s$" "$work/log" >"$work/steps" || fail "no timed bring-up steps in the log"
line=0
previous_time=0
for step in "${steps[@]}"; do
  found=$(grep -nE "^ZKSDK: ${step}.* at [0-9.]+ s$" "$work/steps" | head -1) || true
  [ -n "$found" ] || fail "the step \"$step\" is missing"
  number=${found%%:*}
  [ "$number" -gt "$line" ] || fail "the step \"$step\" comes before an earlier one"
  time=$(echo "$found" | sed -E 's/.* at ([0-9.]+) s$/\1/')
  awk -v a="$previous_time" -v b="$time" 'BEGIN { exit !(b >= a) }' || fail "the step \"$step\" at $time s goes back in time"
  line=$number
  previous_time=$time
done
# Consent comes from the popup after its one-second stand-in delay; the attribution plug-in's
# stand-in answers the device profile's conversion data before the deep-link wait ends, so the ads
# need not wait for it.
awk -v t="$(grep -E 'AppsFlyerProvider created' "$work/steps" | sed -E 's/.* at ([0-9.]+) s$/\1/')" \
  'BEGIN { exit !(t >= 1.0) }' || fail "attribution started before the consent was answered"

[ "$(jq '.sdk.initializationComplete' "$work/report.json")" = "true" ] || fail "the report says the ads did not start"
[ "$(jq '.sdk.steps | length' "$work/report.json")" -eq "$(wc -l <"$work/steps")" ] ||
  fail "the report's sdk steps differ from the log's"
jq -e '[.sdk.steps[].time] | . == sort' "$work/report.json" >/dev/null || fail "the report's step times go back"
jq -e '.levels | length == 2' "$work/report.json" >/dev/null || fail "the report lost its levels"
jq -e '.attribution.conversion | length == 1 and .[0].outcome == "data" and .[0].adNetwork == "organic"' \
  "$work/report.json" >/dev/null || fail "the report's attribution does not show the profile's organic install"
jq -e '.impressionUploads | type == "array"' "$work/report.json" >/dev/null || fail "the report has no impression uploads"
echo "bring-up: ${#steps[@]} steps in order, ads provider started at ${previous_time} s"
