#!/usr/bin/env bash
# The data search over one month, one and five years of Area_A (all 70 sensor columns):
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
source "$root/bench/sample-server.sh"
large_sample "$build" "$data"
address=$(bench_address)
serve_sample "$build" "$data" "$address"

for days in ${DAYS:-30 365 1825}; do
  echo "== Area_A, $days days ending today"
  out=$(QT_QPA_PLATFORM=offscreen "$build/bench/dataview/bench_datasearch" --address "$server_text" --days "$days")
  echo "$out" | grep -v '^sql:\|^period:'
  sql=$(echo "$out" | sed -n 's/^sql: //p')
  read -r start end < <(echo "$out" | sed -n 's/^period: //p')
  /usr/bin/python3 "$root/bench/dataview/pymssql_fetch.py" "$address" "$sample_port" ST_Data "$sql" "$start" "$end"
done
