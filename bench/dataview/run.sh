#!/usr/bin/env bash
# The data search over one and five years of Area_A (all 70 sensor columns):
# the window's time from "조회" to the painted grid, side by side with
# python3-pymssql fetching the same statement from the same server, then the
# export of that result to .xlsx and .xls.
#
#   bash bench/dataview/run.sh [build-dir]
#
# The five-year sample is generated once into <build-dir>/sample-data-large.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
data=$build/sample-data-large
if [ ! -f "$data/ST_Data.sqlite" ]; then
  echo "generating the five-year sample into $data"
  mkdir -p "$data"
  "$build/tools/samplegen/velmora-samplegen" --out "$data" --large
fi

address=127.0.$(( ($$ >> 8) % 250 + 1 )).$(( $$ % 250 + 1 ))
log=$(mktemp)
"$build/tools/sampleserver/velmora-sampleserver" --data "$data" --address "$address" --port 1544 >"$log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do
  grep -qi "listen\|ready" "$log" && break
  sleep 0.1
done

for days in 365 1825; do
  echo "== Area_A, $days days ending today"
  out=$(QT_QPA_PLATFORM=offscreen "$build/bench/dataview/bench_datasearch" --address "$address" --days "$days")
  echo "$out" | grep -v '^sql:\|^period:'
  sql=$(echo "$out" | sed -n 's/^sql: //p')
  read -r start end < <(echo "$out" | sed -n 's/^period: //p')
  /usr/bin/python3 "$root/bench/dataview/pymssql_fetch.py" "$address" 1544 ST_Data "$sql" "$start" "$end"
done
