#!/usr/bin/env bash
# Runs tossline-backend as a user would: on a port of its choosing, serving a file folder; reads a
# file and the health endpoint over plain TCP, checks the log line of each request, then stops it
# with SIGTERM and once more with SIGINT, each time expecting a clean exit.
set -euo pipefail
backend="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work/files"
printf '{"level":1}' > "$work/files/level.json"

fetch() {  # fetch PORT PATH: the whole answer, headers included
  exec 3<>"/dev/tcp/127.0.0.1/$1"
  printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$2" >&3
  cat <&3
  exec 3<&-
}

run_once() {  # run_once SIGNAL
  "$backend" --port 0 --data-dir "$work/data" --files "$work/files" > "$work/out.txt" 2>&1 &
  local pid=$!
  local port=""
  for _ in $(seq 100); do
    port=$(sed -n 's|^tossline-backend listening on http://127.0.0.1:\([0-9]*\)$|\1|p' "$work/out.txt")
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "no address printed:"; cat "$work/out.txt"; kill "$pid"; exit 1; }

  local file health
  file=$(fetch "$port" /files/level.json)
  health=$(fetch "$port" /health)
  grep -q 'Content-Type: application/json' <<<"$file" || { echo "wrong type: $file"; exit 1; }
  grep -q '{"level":1}' <<<"$file" || { echo "wrong body: $file"; exit 1; }
  grep -q '{"status":"ok"}' <<<"$health" || { echo "no health: $health"; exit 1; }

  kill -s "$1" "$pid"
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { echo "exit status $status after SIG$1"; cat "$work/out.txt"; exit 1; }
  grep -qx 'GET /files/level.json 200 11 bytes' "$work/out.txt" || { echo "no log line:"; cat "$work/out.txt"; exit 1; }
  grep -qx 'GET /health 200 15 bytes' "$work/out.txt" || { echo "no log line:"; cat "$work/out.txt"; exit 1; }
  grep -qx "tossline-backend stopped (SIG$1)" "$work/out.txt" || { echo "no stop line:"; cat "$work/out.txt"; exit 1; }
}

run_once TERM
run_once INT
echo "backend ran alone and stopped cleanly twice"
