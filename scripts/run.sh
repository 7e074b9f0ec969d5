#!/usr/bin/env bash
# Builds zormake and compiles the shipped example dialogue examples/guard.ddf into build/example.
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

# The example names its template relative to the folder it is compiled in, and writes its
# message file and script source there.
example="$repo/build/example"
rm -rf "$example"
mkdir -p "$example"
cp examples/guard.ddf "$example/"
ln -s "$repo/share" "$example/share"
cd "$example"
status=0
XDG_CONFIG_HOME="$config" "$repo/build/compiler/zormake" guard.ddf || status=$?
echo
echo "Files written to build/example:"
for f in *; do
  [ "$f" = share ] || [ "$f" = guard.ddf ] || echo "  $f ($(wc -c <"$f") bytes)"
done
exit "$status"
