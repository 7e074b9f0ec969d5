#!/usr/bin/env bash
# Builds zormake and compiles the shipped example dialogues examples/guard.zor and examples/guard.ddf
# into build/example/zor and build/example/ddf.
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

# The message file and script source go to the folder zormake runs in (share/zordlg.ini); each
# example gets a folder of its own, since both write guard.msg and guard.ssl.
example="$repo/build/example"
rm -rf "$example"
mkdir -p "$example/zor" "$example/ddf"
cp examples/guard.zor "$example/zor/"
cp examples/guard.ddf "$example/ddf/"
# The DDF text names its template relative to the folder it is compiled in.
ln -s "$repo/share" "$example/ddf/share"
status=0
for kind in zor ddf; do
  (cd "$example/$kind" && XDG_CONFIG_HOME="$config" "$repo/build/compiler/zormake" "guard.$kind") || status=1
  echo
done
echo "Files written to build/example:"
for kind in zor ddf; do
  for f in "$example/$kind"/*; do
    name="$(basename "$f")"
    [ "$name" = "guard.$kind" ] || [ "$name" = share ] || echo "  $kind/$name ($(wc -c <"$f") bytes)"
  done
done
exit "$status"
