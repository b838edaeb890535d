#!/bin/sh
# Every test once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, then every fuzz target for a
# short time (scripts/fuzz.sh). Any report fails the run, also one from a
# program a test started: every report is written to build-asan/reports/.
#   sh scripts/sanitize.sh [FUZZ_SECONDS]    (default 20)
set -e
cd "$(dirname "$0")/.."
flags="-O1 -g1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-asan --parallel

reports=$(pwd)/build-asan/reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
status=0
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --timeout 600 || status=1
if [ -n "$(ls "$reports")" ]; then
  echo "sanitize: reports of the sanitizers:" >&2
  for report in "$reports"/*; do
    echo "--- $report" >&2
    head -40 "$report" >&2
  done
  status=1
fi
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
[ "$status" = 0 ] || exit "$status"
FUZZ_JOBS=${FUZZ_JOBS:-$(nproc)} sh scripts/fuzz.sh "${1:-20}"
