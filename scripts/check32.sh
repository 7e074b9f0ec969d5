#!/usr/bin/env bash
# Checks the 32-bit layout of the records shared with plug-ins: compiles the shared header for a
# 32-bit target, where its assertions hold the binding offsets and sizes. Needs g++-multilib.
set -euo pipefail
cd "$(dirname "$0")/.."
g++ -m32 -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I. scripts/check32.cpp
echo "32-bit layout of the shared dialogue records: ok"
