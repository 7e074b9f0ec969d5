#!/usr/bin/env bash
# Builds zormake and compiles the shipped example dialogue examples/guard.zor into build/example.
# The run gets a registry of its own (a temporary XDG_CONFIG_HOME) whose "installpath" is the
# repository's share/ folder, so the user's own configuration is neither read nor changed.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

config="$(mktemp -d)"
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/zor"
printf '[Software\\ZOR Dialogue Tool]\ninstallpath=%s\n' "$repo/share" >"$config/zor/registry.ini"

# The message file and script source go to the folder zormake runs in (share/zordlg.ini).
example="$repo/build/example"
rm -rf "$example"
mkdir -p "$example"
cp examples/guard.zor "$example/"
cd "$example"
status=0
XDG_CONFIG_HOME="$config" "$repo/build/compiler/zormake" guard.zor || status=$?
echo
echo "Files written to build/example:"
for f in *; do
  [ "$f" = guard.zor ] || echo "  $f ($(wc -c <"$f") bytes)"
done
exit "$status"
