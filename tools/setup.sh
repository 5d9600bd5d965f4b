#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing; with package
# names as arguments, those instead (the Windows builds' own).
set -euo pipefail
packages=(build-essential cmake pkg-config binutils python3 libgtest-dev libbenchmark-dev
          libtiff-dev libpng-dev assimp-testmodels libosmesa6-dev clang libclang-rt-14-dev)
[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
