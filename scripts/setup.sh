#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing; with
# package names as arguments, those instead (scripts/windows.sh names its own).
set -euo pipefail
need=(cmake g++ cpp make clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev g++-multilib python3-pyftpdlib)
[ $# -gt 0 ] && need=("$@")
missing=()
for p in "${need[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
