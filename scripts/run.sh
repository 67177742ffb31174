#!/usr/bin/env bash
# Sets up, builds and starts the client. When the sample server and the sample
# data generator are part of the build, the sample installation is generated
# into sample-data/ on first use and the sample server runs on
# 127.0.0.1:1544 while the client runs (log in to 127.0.0.1 as User / 7391).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

tool() {
  find "$build/tools" -type f -name "$1" -perm -u+x 2>/dev/null | head -n 1
}

server=$(tool velmora-sampleserver)
generator=$(tool velmora-samplegen)
server_pid=""
if [ -n "$server" ] && [ -n "$generator" ]; then
  data=$root/sample-data
  # The readings end when they are generated: make them anew once they are
  # more than a day old, so that the last seven days always hold data.
  if [ ! -f "$data/.complete" ] || [ -n "$(find "$data/.complete" -mmin +1440)" ]; then
    echo "run: generating the sample installation into $data"
    rm -rf "$data"
    mkdir -p "$data"
    "$generator" --out "$data"
    touch "$data/.complete"
  fi
  log=$build/sampleserver.log
  "$server" --data "$data" --address 127.0.0.1 --port 1544 >"$log" 2>&1 &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
  # Wait for the server's ready line (at most 30 s).
  for _ in $(seq 300); do
    if [ -s "$log" ] || ! kill -0 "$server_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "run: the sample server did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  echo "run: sample server on 127.0.0.1:1544 (log: $log)"
else
  echo "run: no sample server in this build; starting the client alone"
fi

"$build/src/VelmoraClient"
