#!/usr/bin/env bash
# The "logger" node decides every framework line of a run, even when something logs before the
# framework's set-up is done: with a configuration file that is not valid JSON (its reader logs
# while the framework core is built) and a node that keeps errors only, a headless level prints the
# reader's error and no framework information line. The same content with a node that keeps every
# severity prints the information lines, so their absence above is the node's doing.
#
# Usage: logger_node_decides.sh <tossline executable> <content folder>.
set -euo pipefail

tossline=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$content" "$work/content"
echo '{"broken": ' >"$work/content/config/broken.json"

run() {  # run <typeFilter>: the console of one headless level
  sed -E -i "s/\"typeFilter\": *[0-9]+/\"typeFilter\": $1/" "$work/content/config/logger.json"
  "$tossline" --headless --autoplay quality:0.9 --levels 1 --content-dir "$work/content" \
    --data-dir "$work/data-$1" 2>&1
}

fail() {
  echo "FAIL: $1"
  echo "--- console:"
  echo "$2"
  exit 1
}

errors_only=$(run 4)
grep -q "Config file 'broken.json'.* is not valid JSON" <<<"$errors_only" ||
  fail "the broken file's error is missing" "$errors_only"
grep -q "level 0 .* win" <<<"$errors_only" || fail "the level did not finish" "$errors_only"
if grep -q "^ConsentService " <<<"$errors_only"; then
  fail "information lines printed although the node keeps errors only" "$errors_only"
fi

everything=$(run 7)
grep -q "^ConsentService AskForConsentAsync" <<<"$everything" ||
  fail "no information line with a node that keeps every severity" "$everything"
echo "the node kept errors only from the first framework line on"
