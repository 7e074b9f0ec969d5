#!/usr/bin/env bash
# Takes the README's pictures: every window of the system drawn by the Windows build under wine
# on a virtual X display, one PNG per window in docs/screenshots/.
#
#   scripts/screenshots.sh [build folder]     (default build-win64, made by scripts/windows.sh)
#
# Needs wine64, Xvfb (xvfb-run) and ImageMagick (import). The program runs inside wine's own
# desktop in a fresh wine prefix in a temporary folder; that prefix and its wineserver go at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [[ "${1:-}" == --inside ]]; then
  # Under xvfb-run: show the windows one by one and take each one's picture.
  exe="$2" work="$3" out="$4"
  shift 4
  wine64 wineboot -i >/dev/null 2>&1
  # The caption buttons' symbols come from this font; wine finds it in the prefix's font folder.
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  wine64 explorer /desktop=shot,1024x768 "$exe" "Z:$work" "Z:$root/share/helpdata" "$@" \
    >"$work/zorshots.log" 2>&1 &
  shown=$!
  for name in "$@"; do
    for _ in $(seq 600); do
      [[ -s "$work/$name.ready" ]] && break
      kill -0 "$shown" 2>/dev/null || { cat "$work/zorshots.log" >&2; exit 1; }
      sleep 0.1
    done
    [[ -s "$work/$name.ready" ]] || { echo "screenshots: $name never showed" >&2; exit 1; }
    read -r left top width height <"$work/$name.ready"
    sleep 0.5
    import -window root -crop "${width}x${height}+${left}+${top}" +repage "$out/$name.png"
    touch "$work/$name.done"
  done
  wait "$shown"
  exit 0
fi

build="$(cd "${1:-$root/build-win64}" && pwd)"
exe="$build/shots/zorshots.exe"
[[ -f "$exe" ]] || { echo "screenshots: $exe is missing; build it with scripts/windows.sh" >&2; exit 1; }
out="$root/docs/screenshots"
mkdir -p "$out"
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
command -v wine64 >/dev/null || export PATH="$PATH:/usr/lib/wine"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/screenshots.sh" --inside "$exe" "$work" "$out" \
  settings scanner upload generator help
echo "screenshots: $(ls "$out"/*.png | wc -l) pictures in $out"
