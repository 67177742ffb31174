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
  # the standard dialogs in the system's language, and a Korean locale to try them under
  qt6-translations-l10n locales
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

# The Korean locale the client is tried under (LANG=ko_KR.UTF-8).
if ! locale -a 2>/dev/null | grep -qix 'ko_KR.utf8'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: generating the ko_KR.UTF-8 locale"
  if [ -f /etc/locale.gen ] && grep -q '^# *ko_KR.UTF-8 UTF-8' /etc/locale.gen; then
    $SUDO sed -i 's/^# *\(ko_KR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^ko_KR.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'ko_KR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen
fi
