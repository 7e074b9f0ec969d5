#!/usr/bin/env bash
# Runs a Windows test program under wine64: the emulator of the x86_64 cross build. The prefix is
# WINEPREFIX when set (scripts/windows.sh gives each run its own), else one per user in the
# temporary folder; wine's own diagnostics stay quiet.
#
# Now and then wine ends a program before the program has run any code of its own: it ends at
# once, with no output at all. A test program always prints before its first test, so a run that
# printed nothing is started once more and the second run's result counts; the runner says so. A
# run that printed anything counts as it is, failed or not.
: "${WINEPREFIX:=${TMPDIR:-/tmp}/zormake-wine-$(id -u)}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=wine64

# The output goes to a file, passed on as it comes. A pipe would not do: a process that wine
# starts for the program (the desktop window's, say) may live on and hold it open.
log="$(mktemp "${TMPDIR:-/tmp}/zormake-wine-run.XXXXXX")"
child=
trap '[ -z "$child" ] || kill "$child" 2>/dev/null; rm -f "$log"' EXIT
trap 'exit 143' TERM INT HUP

# One run; its status in $status, true when it printed anything.
run_once() {
  : >"$log"
  "$wine64" "$@" >"$log" 2>&1 &
  child=$!
  tail -n +1 -s 0.1 --pid="$child" -f "$log"
  wait "$child"
  status=$?
  child=
  [ -s "$log" ]
}

started=$(date +%s.%N)
if ! run_once "$@"; then
  took=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
  echo "wine-run: $1 ended after $took s with status $status and printed nothing: started once more"
  run_once "$@" || echo "wine-run: $1 printed nothing again (status $status)"
fi
exit "$status"
