# Sourced by the benchmark scripts: the five-year sample installation and a
# sample server on it for the rest of the script.
#
#   source bench/sample-server.sh
#   large_sample BUILD DATA          # generates DATA once when it holds none
#   serve_sample BUILD DATA ADDRESS  # serves it on ADDRESS:1544 until the script ends

large_sample() {
  local build=$1 data=$2
  if [ ! -f "$data/ST_Data.sqlite" ]; then
    echo "generating the five-year sample into $data"
    mkdir -p "$data"
    "$build/tools/samplegen/velmora-samplegen" --out "$data" --large
  fi
}

serve_sample() {
  local build=$1 data=$2 address=$3
  sample_log=$(mktemp)
  "$build/tools/sampleserver/velmora-sampleserver" --data "$data" --address "$address" --port 1544 >"$sample_log" 2>&1 &
  sample_server=$!
  trap 'kill $sample_server 2>/dev/null; wait $sample_server 2>/dev/null; rm -f "$sample_log"' EXIT
  for _ in $(seq 100); do
    grep -qi "listen\|ready" "$sample_log" && break
    sleep 0.1
  done
}
