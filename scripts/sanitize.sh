#!/bin/sh
# Every test once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/. Any report fails the run, also
# one from a program a test started: every report is written to
# build-asan/reports/. (The fuzz targets, scripts/fuzz.sh, are a stage of
# their own beside it in scripts/test.sh.)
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
exit "$status"
