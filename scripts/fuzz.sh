#!/usr/bin/env bash
# Builds the two fuzz targets with clang (libFuzzer, address and undefined-behaviour sanitizers)
# in their own build folder and runs each for a bounded time on a temporary copy of the test
# fixtures. Exits non-zero on any crash, leak, sanitizer report, hang or memory blow-up; the input
# that caused it is kept in fuzz-artifacts/ of the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${ZOR_FUZZ_BUILD_DIR:-build-fuzz}"
SECONDS_PER_TARGET="${ZOR_FUZZ_SECONDS:-45}"

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DZOR_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j3 --target ddf_fuzz zor_fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$BUILD/fuzz-artifacts"
artifacts="$(cd "$BUILD/fuzz-artifacts" && pwd)"
bin="$(cd "$BUILD" && pwd)"

status=0
for kind in ddf zor; do
  corpus="$work/corpus-$kind"
  mkdir -p "$corpus"
  case $kind in
    ddf) seeds=(ddf/testdata/*.ddf compiler/testdata/*.ddf examples/*.ddf fuzz/crashers/ddf/*) ;;
    zor) seeds=(zor/testdata/*.zor compiler/testdata/*.zor examples/*.zor fuzz/crashers/zor/*) ;;
  esac
  for s in "${seeds[@]}"; do
    [ -f "$s" ] && cp "$s" "$corpus/"
  done
  echo "== fuzzing $kind for ${SECONDS_PER_TARGET}s"
  # The target runs in a fresh temporary folder of its own (made by the target at start).
  if ! (cd "$work" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$bin/fuzz/${kind}_fuzz" "$corpus" -max_total_time="$SECONDS_PER_TARGET" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$kind-"); then
    echo "fuzz target $kind failed; input kept in $artifacts" >&2
    status=1
  fi
done
exit $status
