#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a bounded time, seeded
# with the test fixtures. Fails on any crash, leak, sanitizer report, hang or excess memory; the
# input that failed is left in build-fuzz/findings/ (copy it into fuzz/crashers/<target>/, where
# the ordinary tests run it from then on).
#   FUZZ_SECONDS   time per target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
"$PWD/scripts/setup.sh" clang libclang-rt-14-dev

seconds="${FUZZ_SECONDS:-60}"
build="$PWD/build-fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOR_FUZZ=ON >/dev/null
cmake --build "$build" -j3 --target ddf_fuzzer zor_fuzzer

seeds_of() {  # target -> fixture folders
  case "$1" in
    ddf_fuzzer) echo ddf/testdata examples compiler/testdata fuzz/crashers/ddf ;;
    zor_fuzzer) echo zor/testdata examples compiler/testdata fuzz/crashers/zor ;;
  esac
}

status=0
for target in ddf_fuzzer zor_fuzzer; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  seeds=()
  for folder in $(seeds_of "$target"); do
    if [ -d "$folder" ]; then seeds+=("$PWD/$folder"); fi
  done
  echo "== $target: ${seconds}s"
  # The corpus folder comes first: new inputs go there, the fixtures are only read.
  if ! (cd "$findings" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
          -malloc_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
          -artifact_prefix="$findings/" "$corpus" "${seeds[@]}") 2>&1 | grep -v ' # Uses: '; then
    echo "!! $target failed; the input is in $findings"
    status=1
  fi
done
exit $status
