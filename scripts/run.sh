#!/usr/bin/env bash
# Builds zormake and compiles the shipped example dialogue.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
echo "Built the libraries; the zormake program is not there yet, so no example is compiled."
