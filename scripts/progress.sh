#!/usr/bin/env bash
# Shows a build's progress on one line: reads the build's output on stdin and keeps only its step
# marks ("[ 42%]" of make, "[12/80]" of ninja). On a terminal the line is rewritten at each step
# (carriage return); elsewhere (a CI log, a file, a test that compares the output) only the last
# step is printed, once, when the build's output ends, so that the log holds one short line.
set -uo pipefail
steps() { grep --line-buffered -oE '^\[ *[0-9]+%\]|^\[[0-9]+/[0-9]+\]'; }
if [ -t 1 ]; then
  shown=0
  while read -r step; do
    # Blanks after the step cover a longer one before it.
    printf '\r  %-12s' "$step"
    shown=1
  done < <(steps)
  [ "$shown" -eq 0 ] || printf '\n'
else
  last=""
  while read -r step; do last="$step"; done < <(steps)
  [ -z "$last" ] || printf '  %s\n' "$last"
fi
exit 0
