#!/usr/bin/env bash
# Runs the game headless twice over one data folder. The first run must download the shipped
# content's remote resources from the embedded backend and load them; the second must load them
# from the device cache; both are read from the level report's "assets" section.
#
# Usage: asset_cache.sh <tossline executable>. Exits 77 (skipped) when jq is missing.
set -euo pipefail

tossline=$1
if ! command -v jq >/dev/null; then
  echo "skipped: jq is not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for run in first second; do
  "$tossline" --headless --autoplay quality:0.9 --levels 1 --data-dir "$work/data" --report "$work/$run.json" \
    > "$work/$run.out"
done

expect() {  # <run> <source>
  local report=$work/$1.json
  jq -e --arg source "$2" '
    (.assets.resources | length) == 2 and
    all(.assets.resources[]; .source == $source and .result == "loaded" and .status == 0) and
    (.assets.resources[] | select(.identifier == "badge") | .kind == "texture" and .width == 48 and .height == 48) and
    (.assets.resources[] | select(.identifier == "extras") | .kind == "bundle" and .assets == ["palette.json", "tips.txt"])
  ' "$report" > /dev/null || { echo "$1 run: expected every resource loaded from $2:"; cat "$report"; exit 1; }
  grep -q "asset badge  texture  from $2  loaded  48 x 48" "$work/$1.out" ||
    { echo "$1 run printed no line for the badge:"; cat "$work/$1.out"; exit 1; }
}
expect first download
expect second cache
test -f "$work/data/AssetBundles/badge.png" && test -f "$work/data/AssetBundles/badge.meta" &&
  test -f "$work/data/AssetBundles/extras" && test -f "$work/data/AssetBundles/extras.meta"
jq -e '.fileVersion == 1 and .mimeType == "image/png" and .fileExtension == ".png"' \
  "$work/data/AssetBundles/badge.meta" > /dev/null
echo "asset cache: downloaded on the first run, loaded from the cache on the second"
