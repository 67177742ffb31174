#!/usr/bin/env bash
# The displacement window's benchmark on the five-year sample installation,
# side by side in one run with python3 (pymssql and numpy) fetching the same
# rows and computing the same profiles.
#
#   bash bench/sumchart/run.sh [build-dir] [data-dir] [address]
#
# The five-year sample is generated into <build-dir>/sample-data-large when
# no data folder is given and none is there yet.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
data=${2:-$build/sample-data-large}
source "$root/bench/sample-server.sh"
address=${3:-$(bench_address)}
large_sample "$build" "$data"
serve_sample "$build" "$data" "$address"

out=$(QT_QPA_PLATFORM=offscreen "$build/bench/sumchart/bench_sumchart" --address "$server_text" --runs "${RUNS:-5}" 2>/dev/null)
echo "$out" | grep -v '^sql:\|^basesql:\|^base:\|^period:'
sql=$(echo "$out" | sed -n 's/^sql: //p')
basesql=$(echo "$out" | sed -n 's/^basesql: //p')
base=$(echo "$out" | sed -n 's/^base: //p')
read -r start end < <(echo "$out" | sed -n 's/^period: //p')
for _ in 1 2 3; do
  /usr/bin/python3 "$root/bench/sumchart/pymssql_profiles.py" "$address" "$sample_port" "$sql" "$basesql" "$base" "$start" "$end"
done
