#!/usr/bin/env bash
# Takes screenshots of the main window and of the login dialog under Xvfb.
# Usage: tools/screenshot/shots.sh OUTDIR   (after scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:?output folder}
build=${BUILD_DIR:-$root/build}
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export VELMORA_REGISTRY_FILE=$scratch/registry.txt
shot() {
  local name=$1
  shift
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    openbox >/dev/null 2>&1 &
    sleep 1
    env "$@" VELMORA_SHOW_SECONDS=6 "'"$build"'/tools/screenshot/velmora-screenshot" &
    pid=$!
    sleep 3
    import -window root "'"$out"'/'"$name"'.png"
    wait $pid' _ "$@"
}
shot main-window QT_QPA_PLATFORM=xcb
shot login-dialog QT_QPA_PLATFORM=xcb VELMORA_SHOW_LOGIN=1
shot child-windows QT_QPA_PLATFORM=xcb VELMORA_SHOW_CHILDREN=1
shot child-maximized QT_QPA_PLATFORM=xcb VELMORA_SHOW_CHILDREN=2
# Connected to the sample server, when the build has one.
server=$(find "$build/tools" -type f -name velmora-sampleserver -perm -u+x 2>/dev/null | head -n 1)
generator=$(find "$build/tools" -type f -name velmora-samplegen -perm -u+x 2>/dev/null | head -n 1)
if [ -n "$server" ] && [ -n "$generator" ]; then
  "$generator" --out "$scratch/data" --days 14 >/dev/null
  "$server" --data "$scratch/data" --address 127.0.0.1 --port 1544 >"$scratch/server.log" 2>&1 &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
  sleep 1
  shot connected QT_QPA_PLATFORM=xcb VELMORA_CONNECT=127.0.0.1
fi
# The standard dialogs under a Korean locale: Qt's own words in Korean.
if locale -a 2>/dev/null | grep -qix 'ko_KR.utf8'; then
  for prompt in save message export; do
    shot "ko-$prompt" LANG=ko_KR.UTF-8 QT_QPA_PLATFORM=xcb VELMORA_SHOW_PROMPT=$prompt
  done
fi
echo "screenshots in $out"
