#!/usr/bin/env bash
# The Windows builds, from the same sources as the Linux one:
#   build-win32  i686, what users get: built, checked statically (scripts/check-win32.sh), and
#                packed as the install folder build-win32/zormake-win32.zip;
#   build-win64  x86_64: built, its whole test suite run under wine64, and its install zip
#                unzipped into a fresh folder where zormake.exe compiles the example.
# This machine cannot run 32-bit programs, so the 64-bit build is the one that runs. Each wine run
# has a prefix of its own and stops its own wineserver at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
jobs="${ZOR_JOBS:-$(nproc)}"

./scripts/setup.sh cmake make zip unzip googletest g++-mingw-w64-i686 g++-mingw-w64-x86-64 \
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine wine64 xvfb python3-pyftpdlib
# The form tests make real windows, which need an X display: a virtual one unless one is given.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64="$(command -v wine64)"
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"
export WINEDEBUG=-all

for target in i686:build-win32 x86_64:build-win64; do
  arch="${target%%:*}"
  build="${target#*:}"
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-$arch.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$jobs"
done

./scripts/check-win32.sh build-win32

# The install folder as users get it: the program, the plug-ins with their settings files, and
# the configuration, templates and help data beside the program.
pack() {
  local build="$1" name="$2"
  local stage="$build/$name"
  rm -rf "$stage" "$build/$name.zip"
  mkdir -p "$stage/plugins"
  cp "$build/compiler/zormake.exe" "$stage/"
  cp "$build"/plugins/{Export_Osprey,Utility_Marlin,Net_Pelican,DEV_Tessel}.dll "$stage/plugins/"
  cp share/plugins/* "$stage/plugins/"
  cp share/zordlg.ini share/conditions.ini "$stage/"
  cp -r share/ssltemplates share/helpdata "$stage/"
  (cd "$build" && zip -qr "$name.zip" "$name")
  echo "install zip: $build/$name.zip"
}
pack build-win32 zormake-win32
pack build-win64 zormake-win64

# A fresh wine prefix for one run; its wineserver is kept up meanwhile (starting one for every
# test program would cost seconds each) and stopped at the end.
prefixes=()
cleanup() {
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
  done
}
trap cleanup EXIT
new_prefix() {
  WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/zormake-wine.XXXXXX")"
  export WINEPREFIX
  prefixes+=("$WINEPREFIX")
  "$wine64" wineboot --init >/dev/null 2>&1 || true
  # The form tests make real windows: all of them inside one wine desktop, which is quick.
  "$wine64" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 || true
  "$wine64" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 || true
  # The server that set the prefix up ends by itself; then one is started that stays.
  "$wineserver" -w
  "$wineserver" -p </dev/null >/dev/null 2>&1
  # The first program of a prefix starts the prefix's own services; later ones start at once.
  "$wine64" cmd /c exit >/dev/null 2>&1 || true
}

new_prefix
start=$(date +%s)
# The hostile-text export drives 132 plug-in runs with their windows: minutes under wine.
ctest --test-dir build-win64 --output-on-failure -j"$jobs" --timeout 900
echo "wine test run: $(( $(date +%s) - start )) s"

# The zip of the 64-bit build in a fresh folder and a fresh prefix, its folder set as the registry
# value "installpath" with reg add, as the README tells users; zormake.exe compiles the example.
new_prefix
install="$(mktemp -d "${TMPDIR:-/tmp}/zormake-install.XXXXXX")"
prefixes+=("$install")
unzip -q build-win64/zormake-win64.zip -d "$install"
folder="Z:$(echo "$install/zormake-win64" | tr / '\\')"
"$wine64" reg add 'HKCU\Software\ZOR Dialogue Tool' /v installpath /t REG_SZ /d "$folder" /f >/dev/null
mkdir -p "$install/work"
cp examples/guard.zor "$install/work/"
(cd "$install/work" && "$wine64" "$install/zormake-win64/zormake.exe" guard.zor) | tee "$install/out.txt"
for f in guard.ddf guard.msg guard.ssl; do
  [ -s "$install/work/$f" ] || { echo "FAIL: the installed zormake.exe wrote no $f"; exit 1; }
done
# The listing holds the errors: after a clean compile it is there and empty.
[ -f "$install/work/guard.lst" ] && [ ! -s "$install/work/guard.lst" ] ||
  { echo "FAIL: the installed zormake.exe left no empty guard.lst"; exit 1; }
grep -q "guard.ddf: no errors." "$install/out.txt" || { echo "FAIL: the example did not compile"; exit 1; }
echo "install zip: zormake.exe compiles the example in a fresh folder"
