#!/usr/bin/env bash
# The chart window's figures on the five-year sample installation, each beside
# its reference in the same run (see ChartViewBench.cpp).
#
#   bash bench/chartview/run.sh [build-dir] [data-dir] [address]
#
# The five-year sample is generated once into <build-dir>/sample-data-large
# unless a folder holding one is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
data=${2:-$build/sample-data-large}
source "$root/bench/sample-server.sh"
address=${3:-$(bench_address)}
large_sample "$build" "$data"
serve_sample "$build" "$data" "$address"

echo "| figure | chart window | reference | ratio | target |"
echo "|---|---|---|---|---|"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/chartview/bench_chartview" --address "$server_text" --runs "${RUNS:-5}"
