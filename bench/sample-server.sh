# Sourced by the benchmark scripts: the five-year sample installation and a
# sample server on it for the rest of the script.
#
#   source bench/sample-server.sh
#   address=${3:-$(bench_address)}  # a loopback address of this run's own
#   large_sample BUILD DATA          # generates DATA once when it holds none
#   serve_sample BUILD DATA ADDRESS  # serves it on ADDRESS until the script ends,
#                                    # on a free port (or $VELMORA_SAMPLE_PORT):
#                                    # $sample_port, and $server_text
#                                    # "ADDRESS,PORT" for the client

# A loopback address picked from the script's process id, so that benchmarks
# run by others at the same time listen elsewhere.
bench_address() {
  echo "127.0.$(( ($$ >> 8) % 250 + 1 )).$(( $$ % 250 + 1 ))"
}

large_sample() {
  local build=$1 data=$2
  if [ ! -f "$data/ST_Data.sqlite" ]; then
    echo "generating the five-year sample into $data"
    mkdir -p "$data"
    "$build/tools/samplegen/velmora-samplegen" --out "$data" --large
  fi
}

# Returns once the server says it is ready; a server that stops before that
# (its address taken, no data) ends the script with its own words.
serve_sample() {
  local build=$1 data=$2 address=$3
  sample_log=$(mktemp)
  "$build/tools/sampleserver/velmora-sampleserver" --data "$data" --address "$address" \
    --port "${VELMORA_SAMPLE_PORT:-0}" >"$sample_log" 2>&1 &
  sample_server=$!
  trap 'kill $sample_server 2>/dev/null; wait $sample_server 2>/dev/null; rm -f "$sample_log"' EXIT
  for _ in $(seq 100); do
    if grep -q " ready on " "$sample_log"; then
      sample_port=$(sed -n 's/.* ready on [0-9.]*:\([0-9]*\) .*/\1/p' "$sample_log")
      server_text="$address,$sample_port"
      return 0
    fi
    if ! kill -0 "$sample_server" 2>/dev/null; then
      cat "$sample_log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "the sample server on $address did not become ready" >&2
  exit 1
}
