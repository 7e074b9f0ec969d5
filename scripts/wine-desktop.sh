#!/usr/bin/env bash
# Runs a command (a ctest run of the Windows build, say) with a screen for wine: on a virtual X
# display of its own (Xvfb) unless one is given in DISPLAY, and with the wine prefix WINEPREFIX
# set to draw every window inside one wine desktop. The tests of ui/ make real windows; outside a
# wine desktop every window waits on the X server (about two seconds each).
#
#   scripts/wine-desktop.sh ctest --test-dir build-win64 -j4
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the wine prefix of the test run}"
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}"
command -v wine64 >/dev/null || export PATH="$PATH:/usr/lib/wine"
if [[ "${1:-}" != --inside ]]; then
  if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
  fi
else
  shift
fi
wine64 wineboot -i >/dev/null 2>&1 || true
wine64 reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine64 reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
wineserver -w
status=0
"$@" || status=$?
# The desktop's wineserver would keep the X display open.
wineserver -k 2>/dev/null || true
exit "$status"
