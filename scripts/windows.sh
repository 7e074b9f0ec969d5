#!/usr/bin/env bash
# The Windows builds, from the same sources as the Linux one:
#   build-win32  i686, what users get: built and packed as the install folder
#                build-win32/zormake-win32.zip, whose unzipped files are checked statically
#                (scripts/check-win32.sh);
#   build-win64  x86_64: built, its whole test suite run under wine64, and its install zip
#                unzipped into a fresh folder where zormake.exe compiles the example.
# This machine cannot run 32-bit programs, so the 64-bit build is the one that runs. Each wine run
# has a prefix of its own and stops its own wineserver at the end. ZOR_WINE_SUITE_RUNS=n runs the
# suite n times in a row, each on a fresh prefix (default once).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
jobs="${ZOR_JOBS:-$(nproc)}"

./scripts/setup.sh cmake make zip unzip googletest g++-mingw-w64-i686 g++-mingw-w64-x86-64 \
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine wine64 xvfb x11-utils python3-pyftpdlib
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

# The install folder as the README's "Installing on Windows" describes it, one entry a file (a
# pattern where the README names a kind of file): the zip holds these and nothing else.
install_files=(
  zormake.exe
  plugins/Export_Osprey.dll plugins/Utility_Marlin.dll plugins/Net_Pelican.dll plugins/DEV_Tessel.dll
  plugins/Plugintemplate.txt
  zordlg.ini conditions.ini header-macros.txt header-function-macros.txt
  ssltemplates/templates.cfg 'ssltemplates/*.tpl'
  helpdata/help_data.ini 'helpdata/*.rtf'
)

# Packs the install zip from copies of the built files, the programs and libraries stripped of
# their debug information (the build folder keeps it, so that a crash can still be read there).
# Only the files the tool uses at run time go in: the globs leave out dot files of the
# repository such as ssltemplates/.gitattributes.
pack() {
  local build="$1" arch="$2" name="$3"
  local stage="$build/$name"
  rm -rf "$stage" "$build/$name.zip"
  mkdir -p "$stage/plugins" "$stage/ssltemplates" "$stage/helpdata"
  cp "$build/compiler/zormake.exe" "$stage/"
  cp "$build"/plugins/{Export_Osprey,Utility_Marlin,Net_Pelican,DEV_Tessel}.dll "$stage/plugins/"
  cp share/plugins/Plugintemplate.txt "$stage/plugins/"
  cp share/zordlg.ini share/conditions.ini share/header-macros.txt share/header-function-macros.txt "$stage/"
  cp share/ssltemplates/* "$stage/ssltemplates/"
  cp share/helpdata/* "$stage/helpdata/"
  "$arch-w64-mingw32-strip" --strip-all "$stage/zormake.exe" "$stage"/plugins/*.dll
  (cd "$build" && zip -qr "$name.zip" "$name")
  echo "install zip: $build/$name.zip"
}

# Unzips an install zip into a fresh folder (the folder that holds the tool: $unpacked), prints
# its size and each program's, and fails when it holds a file that install_files does not name,
# lacks one that it names, or holds a program with debug information.
unpack() {
  local zip="$1" arch="$2" name="$3"
  local into entry rel pattern named failed=0
  into="$(mktemp -d "${TMPDIR:-/tmp}/zormake-install.XXXXXX")"
  cleanup_dirs+=("$into")
  unzip -q "$zip" -d "$into"
  local folder="$into/$name"
  unpacked="$folder"
  while IFS= read -r entry; do
    rel="${entry#"$folder/"}"
    named=0
    for pattern in "${install_files[@]}"; do
      # A pattern stands for files of its own folder only.
      # shellcheck disable=SC2053
      if [[ "$rel" == $pattern && "${rel//[^\/]/}" == "${pattern//[^\/]/}" ]]; then
        named=1
        break
      fi
    done
    [ "$named" -eq 1 ] || { echo "FAIL: $zip holds $rel, which the install folder has not"; failed=1; }
  done < <(find "$into" -type f)
  [ -d "$folder" ] || { echo "FAIL: $zip holds no folder $name"; exit 1; }
  for pattern in "${install_files[@]}"; do
    compgen -G "$folder/$pattern" >/dev/null || { echo "FAIL: $zip lacks $pattern"; failed=1; }
  done
  for entry in "$folder/zormake.exe" "$folder"/plugins/*.dll; do
    if "$arch-w64-mingw32-objdump" -h "$entry" | grep -q '\.debug_'; then
      echo "FAIL: ${entry#"$folder/"} in $zip has debug information"
      failed=1
    fi
  done
  [ "$failed" -eq 0 ] || exit 1
  echo "$zip unpacked: $(du -sb "$folder" | awk '{ printf "%.1f MB", $1 / 1048576 }') in $(find "$folder" -type f | wc -l) files"
  for entry in "$folder/zormake.exe" "$folder"/plugins/*.dll; do
    printf '  %-26s %s\n' "${entry#"$folder/"}" "$(stat -c %s "$entry" | awk '{ printf "%.1f MB", $1 / 1048576 }')"
  done
}

# Folders to remove and wine prefixes to stop at the end.
cleanup_dirs=()
prefixes=()
cleanup() {
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
  done
  rm -rf "${prefixes[@]}" "${cleanup_dirs[@]}"
}
trap cleanup EXIT

pack build-win32 i686 zormake-win32
pack build-win64 x86_64 zormake-win64
unpack build-win32/zormake-win32.zip i686 zormake-win32
win32="$unpacked"
unpack build-win64/zormake-win64.zip x86_64 zormake-win64
win64="$unpacked"

# The tables are checked in the files users get.
./scripts/check-win32.sh build-win32 "$win32"

# A fresh wine prefix for one run. Its wineserver is kept up meanwhile (starting one for every
# test program would cost seconds each); so is the wine desktop that all windows of the run are
# drawn in, which makes the form tests quick. Wine closes a desktop as soon as no program uses it
# and starts it anew for the next program that does, while other programs start too; and a
# desktop started by a test program would hold that program's output open. So a program that
# does nothing but wait on a pipe of this script (cmd reading a line) uses the desktop from the
# start to the end of the run: it starts the desktop, before any test, and keeps it. Both stop
# at the end.
new_prefix() {
  WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/zormake-wine.XXXXXX")"
  export WINEPREFIX
  prefixes+=("$WINEPREFIX")
  "$wine64" wineboot --init >/dev/null 2>&1 || true
  "$wine64" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 || true
  "$wine64" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 || true
  # The server that set the prefix up ends by itself; then one is started that stays.
  "$wineserver" -w
  "$wineserver" -p </dev/null >/dev/null 2>&1
  mkfifo "$WINEPREFIX/desktop-keeper"
  "$wine64" cmd /c "set /p line=" <"$WINEPREFIX/desktop-keeper" >/dev/null 2>&1 &
  # The pipe stays open (and the keeper waiting) until the next prefix or the end of the script.
  exec 9>"$WINEPREFIX/desktop-keeper"
  local waited=0
  until xwininfo -root -children 2>/dev/null | grep -q '"Default - Wine desktop"'; do
    [ "$waited" -lt 600 ] || { echo "FAIL: the wine desktop did not start"; exit 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
  # The first program of a prefix starts the prefix's own services; later ones start at once.
  "$wine64" cmd /c exit >/dev/null 2>&1 || true
}

# The suite, each run on a fresh prefix; the test runner (cmake/wine-run.sh) says in the test log
# when it started a program once more.
runs="${ZOR_WINE_SUITE_RUNS:-1}"
for ((run = 1; run <= runs; run++)); do
  new_prefix
  start=$(date +%s)
  # The hostile-text export drives 132 plug-in runs with their windows: minutes under wine.
  status=0
  ctest --test-dir build-win64 --output-on-failure -j"$jobs" --timeout 900 || status=$?
  restarts=$(grep -c '^wine-run: .* started once more' build-win64/Testing/Temporary/LastTest.log || true)
  echo "wine test run $run of $runs: $(( $(date +%s) - start )) s, $restarts test programs started once more"
  [ "$status" -eq 0 ] || exit "$status"
  "$wineserver" -k 2>/dev/null || true
done

# The zip of the 64-bit build in its fresh folder and a fresh prefix, its folder set as the
# registry value "installpath" with reg add, as the README tells users; zormake.exe compiles the
# example.
new_prefix
install="$(dirname "$win64")"
folder="Z:$(echo "$win64" | tr / '\\')"
"$wine64" reg add 'HKCU\Software\ZOR Dialogue Tool' /v installpath /t REG_SZ /d "$folder" /f >/dev/null
mkdir -p "$install/work"
cp examples/guard.zor "$install/work/"
(cd "$install/work" && "$wine64" "$win64/zormake.exe" guard.zor) | tee "$install/out.txt"
for f in guard.ddf guard.msg guard.ssl; do
  [ -s "$install/work/$f" ] || { echo "FAIL: the installed zormake.exe wrote no $f"; exit 1; }
done
# The listing holds the errors: after a clean compile it is there and empty.
[ -f "$install/work/guard.lst" ] && [ ! -s "$install/work/guard.lst" ] ||
  { echo "FAIL: the installed zormake.exe left no empty guard.lst"; exit 1; }
grep -q "guard.ddf: no errors." "$install/out.txt" || { echo "FAIL: the example did not compile"; exit 1; }
echo "install zip: zormake.exe compiles the example in a fresh folder"
