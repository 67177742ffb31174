#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs: only what is missing,
# so a second run does nothing. Runs as root (or through sudo when present).
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # UI, charts, settings
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl1-mesa-dev libqcustomplot-dev libsimpleini-dev
  # data access
  unixodbc unixodbc-dev tdsodbc freetds-bin freetds-dev libsqlite3-dev sqlite3
  # workbooks
  libgsf-1-dev zlib1g-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-pymssql python3-numpy python3-openpyxl python3-xlrd python3-xlsxwriter python3-xlwt
  # looking at the client as a user would
  xvfb xauth fonts-nanum imagemagick openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
