#!/bin/sh
# The sanitizer build, build-asan/: clang 16 (the lint's version) with
# AddressSanitizer and UndefinedBehaviorSanitizer over all code, which is
# also instrumented for libFuzzer (-DLUMO_FUZZ=ON): it builds every test and
# the fuzz targets that scripts/fuzz.sh runs. Then every test once more on
# it. Any report fails the run, also one from a program a test started:
# every report is written to build-asan/reports/.
#   SANITIZE_BUILD_ONLY=1  builds and stops (scripts/fuzz.sh does this)
set -e
cd "$(dirname "$0")/.."
if ! command -v clang++-16 >/dev/null 2>&1; then
  echo "sanitize: clang++-16 is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
# -O1 and line tables alone: the reports' stacks need no more, and the
# build is the largest of the test command's.
CC=clang-16 CXX=clang++-16 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
  -DLUMO_FUZZ=ON -DLUMO_BENCH=OFF >/dev/null
cmake --build build-asan --parallel
[ -z "$SANITIZE_BUILD_ONLY" ] || exit 0

reports=$(pwd)/build-asan/reports
rm -rf "$reports"
mkdir -p "$reports"
# The symbolizer by its full path: some tests run programs with a PATH of
# their own. detect_odr_violation=1 reports a global defined twice only when
# the two differ in size: the window's library brings its own copy of the
# platform, and its symbols resolve to the program's (platform/CMakeLists.txt).
symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
common="halt_on_error=1${symbolizer:+:external_symbolizer_path=$symbolizer}"
export ASAN_OPTIONS="$common:detect_leaks=1:detect_odr_violation=1:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="$common:print_stacktrace=1:log_path=$reports/ubsan"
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
