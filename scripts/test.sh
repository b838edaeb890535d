#!/bin/sh
# Builds everything and runs every test (the README's test command), the
# independent stages side by side, each with its build directory and its
# log in build-logs/<stage>.log:
#   build    build/ (the programs, the tests, the issue)
#   ctest    every test of build/                      after build
#   lint     scripts/lint.sh build                     after build, niced
#   web      the page's C libraries, then the page (scripts/web.sh, once
#            build has made the issue: build-web/), the lint of the sources
#            only the page compiles (scripts/lint_web.sh) and its tests in headless Chromium;
#            LUMO_NO_WEB=1 leaves it out (no emscripten or Chromium needed)
# and under CI (CI set), where compiler warnings are errors:
#   package  the Debian package, installed and run (scripts/check-package.sh)  after build
#   asan     the sanitizer build, build-asan/: the tests and the fuzz targets
#   sanitize every test of build-asan/ (scripts/sanitize.sh)  after asan
#   fuzz     each fuzz target fuzzed for 20 s (scripts/fuzz.sh) after asan
# On two cores the stages' work is about all the time there is: lint,
# which nothing waits for and which keeps every core busy to its end, runs
# niced, so that the chains that others wait for (build, asan) and the
# page's serial browser tests go first.
# All are awaited; the first to fail is reported with its log, and each
# says the processor time it took (user and system, of the processes it
# waited for: a server that outlives its starter, as tmux's, is not counted).
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
logs=$(pwd)/build-logs
rm -rf "$logs"
mkdir -p "$logs"
werror=OFF
if [ -n "$CI" ]; then werror=ON; fi

# stage NAME COMMAND...: COMMAND in the background, its output in the log;
# NAME.status holds its exit status when it has ended.
stage() {
  name=$1
  shift
  (
    start=$(date +%s)
    # set -e holds inside the stage: never tested with || or &&.
    set +e
    (set -e; "$@") >"$logs/$name.log" 2>&1
    status=$?
    # times: the stage's processes, all ended, in the second line (user,
    # system); into a file, since in a pipe it would count the pipe's own.
    times >"$logs/$name.times"
    cpu=$(sed -n 2p "$logs/$name.times" | awk '{ split($1, u, "m"); split($2, s, "m"); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
    echo "$name: $([ $status = 0 ] && echo passed || echo "FAILED ($status)") in $(($(date +%s) - start)) s, $cpu s of processor time"
    echo "$status" >"$logs/$name.status.tmp" && mv "$logs/$name.status.tmp" "$logs/$name.status"
  ) &
}
# Waits until stage NAME has ended; fails unless it passed.
after() {
  while [ ! -f "$logs/$1.status" ]; do sleep 1; done
  [ "$(cat "$logs/$1.status")" = 0 ] || { echo "not run: the $1 stage failed"; return 1; }
}

build() {
  # The page's stage needs only the issue and the ROM font of build/: made
  # first, and said in issue.status, so that it need not wait for the rest.
  issue_status=0
  { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_WERROR=$werror &&
    cmake --build build --parallel --target magazine platform; } || issue_status=$?
  echo "$issue_status" >"$logs/issue.status"
  [ "$issue_status" = 0 ]
  cmake --build build --parallel
}
run_ctest() { after build && ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600; }
# clang-tidy and clang-format: any finding fails.
run_lint() { after build && nice -n 10 sh scripts/lint.sh build; }
run_package() { after build && sh scripts/check-package.sh; }
web() {
  WEB_JOBS=$(nproc) sh web/build_libs.sh build/web-libs/src build/web-libs/prefix
  after issue
  WEB_NATIVE_BUILT=1 sh scripts/web.sh
  sh scripts/lint_web.sh build-web build
  cd tests/web && npm ci --no-audit --no-fund --loglevel=error && node --test --test-concurrency=1
}
asan() { SANITIZE_BUILD_ONLY=1 sh scripts/sanitize.sh; }
run_sanitize() { after asan && sh scripts/sanitize.sh; }
fuzz() { after asan && FUZZ_NO_BUILD=1 FUZZ_JOBS=$(nproc) sh scripts/fuzz.sh 20; }

stages="build ctest lint"
stage build build
stage ctest run_ctest
stage lint run_lint
if [ -z "$LUMO_NO_WEB" ]; then
  stages="$stages web"
  stage web web
fi
if [ -n "$CI" ]; then
  stages="$stages package asan sanitize fuzz"
  stage package run_package
  stage asan asan
  stage sanitize run_sanitize
  stage fuzz fuzz
fi
wait

# ctest's own closing line, for whoever reads this output for the count.
grep -h -E '^[0-9]+% tests passed' "$logs/ctest.log" 2>/dev/null || true

# The first stage to fail, by the time it ended.
failed=$(cd "$logs" && for s in $stages; do [ "$(cat "$s.status")" = 0 ] || echo "$s"; done |
  while read -r s; do echo "$(stat -c %Y "$s.status") $s"; done | sort -n | head -n 1 | cut -d' ' -f2)
if [ -n "$failed" ]; then
  echo "--- $logs/$failed.log (its last 200 lines)"
  tail -n 200 "$logs/$failed.log"
  echo "test: the $failed stage failed (all logs in $logs/)" >&2
  exit 1
fi
echo "test: every stage passed"
