#!/bin/sh
# Runs a Windows test program under wine64: the emulator of the x86_64 cross build. The prefix is
# WINEPREFIX when set (scripts/windows.sh gives each run its own), else one per user in the
# temporary folder; wine's own diagnostics stay quiet.
: "${WINEPREFIX:=${TMPDIR:-/tmp}/zormake-wine-$(id -u)}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
if [ -x /usr/lib/wine/wine64 ]; then
  exec /usr/lib/wine/wine64 "$@"
fi
exec wine64 "$@"
