#!/usr/bin/env bash
# Runs the libFuzzer harnesses of the fuzz preset, each on a corpus seeded from the shipped content
# (build/fuzz/corpus/<harness>, kept between runs so that a long run goes on where the last ended).
#
#   fuzz/run.sh                       every harness for 5 seconds (what CI does)
#   fuzz/run.sh 3600 ConfigTreeFuzzer one harness for an hour
#   FUZZ_FLAGS="-jobs=4 -workers=4" fuzz/run.sh 600
#
# Exits non-zero when a harness reports a crash, a leak, a sanitizer finding or a failed oracle;
# the input that did it is left as build/fuzz/crash-* (leak-*, timeout-*).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
shift || true
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(PropertyListFuzzer ConfigTreeFuzzer DeviceProfileFuzzer StringFormatFuzzer KeyValueStoreRowsFuzzer)
fi
build=build/fuzz/fuzz
corpora=build/fuzz/corpus

# Writes `count` as one byte.
byte() { printf "\\x$(printf '%02x' "$1")"; }

seed() {
  local dir=$corpora/$1
  mkdir -p "$dir"
  case $1 in
    # The shipped list, the same list in binary form (fuzz/seeds/AndroidConfiguration.bplist), a
    # binary list holding every object encoding the reader knows (fuzz/seeds/EveryEncoding.bplist)
    # and an XML list holding every construct the XML reader knows (fuzz/seeds/EveryConstruct.plist).
    PropertyListFuzzer) cp content/Resources/Android/*.plist fuzz/seeds/*.bplist fuzz/seeds/*.plist "$dir/" ;;
    # The shipped nodes, and one with a number past its field's range in every numeric field.
    ConfigTreeFuzzer) cp content/config/*.json fuzz/seeds/ConfigNumberEdges.json "$dir/" ;;
    DeviceProfileFuzzer) cp content/device-profile.json "$dir/" ;;
    StringFormatFuzzer)
      # Integer -1234567, double -2.675, precision 3, then one format text per seed.
      local n=0
      while IFS= read -r format; do
        n=$((n + 1))
        { printf '\x79\x29\xed\xff\xff\xff\xff\xff\x66\x66\x66\x66\x66\x66\x05\xc0\x03'; printf '%s' "$format"; } \
          >"$dir/seed-$n"
      done <fuzz/seeds/StringFormat.txt
      ;;
    KeyValueStoreRowsFuzzer)
      # The shipped remote values as string rows (type 3, text), all in one store.
      grep -oE '"[^"]+": *"[^"]*"' content/remote-values.json | sed -E 's/^"([^"]+)": *"([^"]*)"$/\1\t\2/' |
        while IFS=$'\t' read -r key value; do
          byte 3; byte 2; byte ${#key}; printf '%s' "$key"; byte ${#value}; printf '%s' "$value"
        done >"$dir/remote-values"
      ;;
  esac
}

# Tokens that take the JSON harnesses past the parser quickly (structure, literals, edge numbers),
# and the property-list harness through the XML reader's markup.
dictionary() {
  case $1 in
    ConfigTreeFuzzer | DeviceProfileFuzzer) echo "-dict=fuzz/json.dict" ;;
    PropertyListFuzzer) echo "-dict=fuzz/plist.dict" ;;
  esac
}

status=0
for harness in "${harnesses[@]}"; do
  seed "$harness"
  echo "== $harness: $seconds s"
  # shellcheck disable=SC2046,SC2086 # the dictionary and FUZZ_FLAGS are lists of flags
  if ! "$build/$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build/fuzz/ \
    $(dictionary "$harness") ${FUZZ_FLAGS:-} "$corpora/$harness" 2>"build/fuzz/$harness.log"; then
    status=1
    tail -40 "build/fuzz/$harness.log"
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "build/fuzz/$harness.log" | tail -2 || true
done
exit $status
