#!/bin/sh
# Runs every fuzz target of tests/fuzz for SECONDS (default 60) each, on its
# corpus: the seeds in tests/fuzz/corpus/<target>/, the issue's own files
# and what earlier runs found. The targets and the issue come from the
# sanitizer build, build-asan/ (scripts/sanitize.sh, built here unless
# FUZZ_NO_BUILD is set). Any crash, hang or sanitizer report fails the run;
# the input is kept in build-asan/findings/.
#   FUZZ_JOBS=N   targets run side by side (default 1)
#   FUZZ_ONLY="a b" runs only these targets
set -e
cd "$(dirname "$0")/.."
seconds=${1:-60}
root=$(pwd)
[ -n "$FUZZ_NO_BUILD" ] || SANITIZE_BUILD_ONLY=1 sh scripts/sanitize.sh

# Seeds from the issue, by what each target reads.
issue=build-asan/issue/files
seeds=build-asan/seeds
rm -rf "$seeds"
add() { # target files...
  target=$1; shift
  mkdir -p "$seeds/$target"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$seeds/$target/"; done
  return 0
}
add items "$issue"/*.dat "$issue"/*.DAT "$issue"/*.doc "$issue"/lumo01.asc
add gif "$issue"/*.gif
add sac "$issue"/*.sac
add module "$issue"/*.S3M
add psf /usr/share/consolefonts/FullGreek-VGA16.psf.gz /usr/share/consolefonts/Uni2-VGA16.psf.gz \
  /usr/share/consolefonts/Lat15-Terminus32x16.psf.gz
# The same unpacked: mutations then reach the headers.
for f in "$seeds"/psf/*.psf.gz; do gzip -dc "$f" > "${f%.gz}"; done
add archive build-asan/magazine/data.dat
# A small archive too: mutations of it run far faster than of the whole issue.
(cd "$issue" && zip -q -X "$root/$seeds/archive/small.zip" mag1.dat mag2.dat)
# Console output: the first two bytes say driver or teletype, and where the writes are cut.
mkdir -p "$seeds/console"
for f in "$issue"/*.ans "$issue"/*.cls; do
  { printf '\001\100'; cat "$f"; } > "$seeds/console/$(basename "$f")"
done
{ printf '\000\377'; cat "$issue/bv.doc"; } > "$seeds/console/teletype-bv.doc"

# The whole viewer: the issue's files as records (name length, name, 3-byte
# length, bytes), an empty name, then keys (character, scan code): Enter
# takes the font, Down and Enter open entries, Escape ends a tune.
pack() { # files...
  for f in "$@"; do
    n=$(basename "$f"); l=$(wc -c < "$f")
    printf "\\$(printf %03o ${#n})%s\\$(printf %03o $((l & 255)))\\$(printf %03o $((l >> 8 & 255)))\\$(printf %03o $((l >> 16)))" "$n"
    cat "$f"
  done
  printf '\000'
}
keys='\r\034\000\120\r\034\000\120\000\120\r\034\000\120\r\034\033\001\r\034\000\110\r\034'
mkdir -p "$seeds/viewer"
{ pack "$issue"/*; printf "$keys"; } > "$seeds/viewer/issue"
{ pack "$issue"/*.dat "$issue"/*.DAT "$issue"/*.com "$issue"/*.exe "$issue"/*.EXE; printf "$keys"; } > "$seeds/viewer/no-art"

mkdir -p build-asan/findings
export TMPDIR="$root/build-asan/tmp"
mkdir -p "$TMPDIR"
targets=${FUZZ_ONLY:-$(cd build-asan/fuzz && ls | sed -n 's/^fuzz_//p')}

run_one() { # target
  target=$1
  corpus=build-asan/corpus/$target
  mkdir -p "$corpus"
  dirs="$corpus"
  [ -d "tests/fuzz/corpus/$target" ] && dirs="$dirs tests/fuzz/corpus/$target"
  [ -d "$seeds/$target" ] && dirs="$dirs $seeds/$target"
  log=build-asan/findings/$target.log
  # shellcheck disable=SC2086
  if build-asan/fuzz/fuzz_$target -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build-asan/findings/$target-" $dirs >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $target: ${runs:-?} runs in ${seconds}s, no finding"
  else
    echo "fuzz: $target: FINDING (see $log):"
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$log" | head -5
    return 1
  fi
}

failed=0
jobs=${FUZZ_JOBS:-1}
set -- $targets
while [ $# -gt 0 ]; do
  pids=""
  n=0
  while [ $# -gt 0 ] && [ "$n" -lt "$jobs" ]; do
    run_one "$1" & pids="$pids $!"
    shift; n=$((n + 1))
  done
  for pid in $pids; do wait "$pid" || failed=1; done
done
exit $failed
