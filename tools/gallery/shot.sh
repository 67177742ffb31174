#!/usr/bin/env bash
# A screenshot of the controls gallery under Xvfb, the colour selector's
# drop-down open. Usage: tools/gallery/shot.sh OUT.png   (after scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:?output file}
build=${BUILD_DIR:-$root/build}
xvfb-run -a -s "-screen 0 800x640x24" bash -c '
  QT_QPA_PLATFORM=xcb VELMORA_GALLERY_DROPDOWN=1 VELMORA_SHOW_SECONDS=5 "'"$build"'/tools/gallery/velmora-gallery" &
  pid=$!
  sleep 3
  import -window root "'"$out"'"
  wait $pid'
echo "screenshot in $out"
