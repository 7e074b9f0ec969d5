#!/usr/bin/env bash
# Builds everything from scratch and runs every test.
# ZOR_BUILD_DIR and ZOR_CMAKE_ARGS choose another build folder and configuration (CI uses them
# for the sanitizer run).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
build="${ZOR_BUILD_DIR:-build}"
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZOR_CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
