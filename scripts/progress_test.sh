#!/usr/bin/env bash
# The build's progress as scripts/run.sh shows it (scripts/progress.sh), for each kind of
# output: one line rewritten at each step on a terminal, and only the last step where the output
# is no terminal (a CI log, a file), so that no line of percentages grows with the build.
set -uo pipefail
progress="$(cd "$(dirname "$0")" && pwd)/progress.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

expect() {  # name, expected, actual
  if [ "$2" == "$3" ]; then
    echo "ok: $1"
  else
    printf 'FAILED: %s\n  expected %q\n  got      %q\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}

# A file's bytes into $bytes, the final line end kept (which $(...) alone drops).
read_bytes() {
  bytes="$(cat "$1"; printf x)"
  bytes="${bytes%x}"
}

make_output=$'-- Configuring done\n[  5%] Building CXX object platform/files.cpp.o\nIn file included from x.h:1,\n'\
$'warning: [ 99%] is no step here\n[ 50%] Linking CXX static library libplatform.a\n[ 50%] Built target platform\n'\
$'[100%] Built target zormake'
ninja_output=$'[1/3] Building CXX object a.o\n[2/3] Building CXX object b.o\n[3/3] Linking CXX executable zormake'

# Not a terminal: the last step, once, on a line of its own. Table: name, build output, expected.
cases=(
  "make" "$make_output" $'  [100%]\n'
  "ninja" "$ninja_output" $'  [3/3]\n'
  "a build that fails before its first step" $'CMake Error at CMakeLists.txt:1' ""
  "no output" "" ""
)
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  printf '%s' "${cases[i + 1]}" >"$work/in"
  "$progress" <"$work/in" >"$work/out"
  read_bytes "$work/out"
  expect "not a terminal: ${cases[i]}" "${cases[i + 2]}" "$bytes"
done

# A terminal: every step on the same line, each after a carriage return, and one line end at the
# end. The terminal turns that line end into CR LF.
if ! command -v script >/dev/null; then
  echo "no 'script' program (util-linux): the terminal case is not run"
  exit 77
fi
printf '%s' "$make_output" >"$work/in"
script -qec "'$progress' <'$work/in'" /dev/null </dev/null >"$work/tty"
read_bytes "$work/tty"
tty="$bytes"
expect "a terminal: one line end, at the end" $'\r\n' "${tty: -2}"
line="${tty%$'\r\n'}"
case "$line" in *$'\n'*) expect "a terminal: no other line end" "none" "$(printf %q "$line")" ;; esac
shown="$(printf '%s' "$line" | tr '\r' '\n' | sed 's/ *$//' | grep -v '^$' | tr '\n' '|')"
expect "a terminal: each step rewrites the line" "  [  5%]|  [ 50%]|  [ 50%]|  [100%]|" "$shown"

[ "$failures" -eq 0 ]
