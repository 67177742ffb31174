#!/usr/bin/env bash
# Builds the protocol fuzz target with clang and runs it for a short while
# from the seed inputs. Usage: run_fuzz.sh SOURCE_DIR BUILD_DIR SECONDS
set -euo pipefail
src=$1
out=$2/fuzz-tds
seconds=${3:-20}
cmake -S "$src/tools/sampleserver/fuzz" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ > "$out.configure.log"
cmake --build "$out/build" -j"${JOBS:-2}" > "$out.build.log"
rm -rf "$out/corpus" "$out/artifacts"
mkdir -p "$out/corpus" "$out/artifacts"
/usr/bin/python3 "$src/tests/tools/fuzz/make_seeds.py" "$out/corpus"
cd "$out"
set +e
"$out/build/velmora-fuzz-tds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -seed=1 \
  -artifact_prefix="$out/artifacts/" "$out/corpus" > "$out/run.log" 2>&1
rc=$?
set -e
runs=$(grep -Eo 'Done [0-9]+ runs' "$out/run.log" | grep -Eo '[0-9]+' || echo 0)
crashes=$(find "$out/artifacts" -type f | wc -l)
echo "fuzz-tds: $runs executions in ${seconds}s, $crashes crashes (exit $rc)"
if [ "$rc" -ne 0 ] || [ "$crashes" -ne 0 ]; then
  tail -40 "$out/run.log"
  exit 1
fi
