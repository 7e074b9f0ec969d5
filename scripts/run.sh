#!/usr/bin/env bash
# Builds zormake and the plug-ins (nothing else: no test programs) and compiles the shipped
# example dialogues examples/guard.zor and examples/guard.ddf into build/example/zor and
# build/example/ddf.
# The run gets a registry of its own (a temporary XDG_CONFIG_HOME) whose "installpath" is the
# repository's share/ folder, so the user's own configuration is neither read nor changed.
# What the package manager and the build print goes to build/run.log, which a failure names.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
mkdir -p build
log="$repo/build/run.log"
: >"$log"

# Ends the run with what failed and where its output is.
fail() {
  echo
  echo "FAILED: $1 (see $log; its last lines:)"
  tail -n 15 "$log" | sed 's/^/  /'
  exit 1
}

echo "Installing the packages the build needs, where missing ..."
./scripts/setup.sh cmake g++ make libgtest-dev libgmock-dev >>"$log" 2>&1 || fail "installing the packages"
echo "Building zormake and the plug-ins into build/ ..."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >>"$log" 2>&1 || fail "configuring the build"
# The build's progress on one line (rewritten on a terminal, the last step elsewhere).
set +e
cmake --build build -j"$(nproc)" --target zormake export_osprey utility_marlin net_pelican dev_tessel 2>&1 |
  tee -a "$log" | ./scripts/progress.sh
built="${PIPESTATUS[0]}"
set -e
[ "$built" -eq 0 ] || fail "building"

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
  echo
  (cd "$example/$kind" && XDG_CONFIG_HOME="$config" "$repo/build/compiler/zormake" "guard.$kind") || status=1
done
echo
echo "Files written to build/example:"
for kind in zor ddf; do
  for f in "$example/$kind"/*; do
    name="$(basename "$f")"
    [ "$name" = "guard.$kind" ] || [ "$name" = share ] || echo "  $kind/$name ($(wc -c <"$f") bytes)"
  done
done
echo "The plug-ins are in build/plugins; the build's log is $log."
exit "$status"
