#!/usr/bin/env bash
# Set up, build and run every test; then check that a Release build (-O3,
# where GCC warns differently) compiles too. Usage: scripts/test.sh [--sanitize]
# (--sanitize: the suite under AddressSanitizer and UBSan, without the
# Release build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
extra=()
release=1
if [ "${1:-}" = "--sanitize" ]; then
  export BUILD_DIR=${BUILD_DIR:-$root/build-asan}
  extra+=(-DVELMORA_SANITIZE=ON)
  release=0
fi
bash "$root/scripts/build.sh" "${extra[@]}"
(
  cd "${BUILD_DIR:-$root/build}"
  export QT_QPA_PLATFORM=offscreen
  ctest --output-on-failure -j"$(nproc)" --timeout 600
)
if [ "$release" = 1 ]; then
  # Its own folder, so the test build keeps its type; only failures are shown.
  log=$(mktemp)
  if ! BUILD_DIR=${RELEASE_BUILD_DIR:-$root/build-release} BUILD_TYPE=Release \
      bash "$root/scripts/build.sh" >"$log" 2>&1; then
    grep -v '^\[' "$log" | tail -n 80
    echo "Release build: FAILED"
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  echo "Release build: ok"
fi
