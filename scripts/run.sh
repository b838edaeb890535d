#!/bin/sh
# The README's run command: builds what the magazine needs and starts it in
# a lasting magazine directory.
#
#   sh scripts/run.sh [DIR] [MAGVIEW OPTION...]
#   sh scripts/run.sh --web [PORT]
#
# DIR is the magazine directory (default: magazine/ in the checkout). It is
# filled from build/magazine when it has no data.dat; the default one is also
# brought up to date when the issue was rebuilt. What F1-F3 copied into it
# stays there from run to run. Every word that starts with '-' goes to
# magview (an option's value as --name=VALUE); magview refuses what it does
# not know. --web builds the magazine's page (scripts/web.sh) and serves
# build/web/ on localhost (port 8080, or PORT) until Ctrl-C.
set -e
cd "$(dirname "$0")/.."
checkout=$PWD
say() { echo "run.sh: $*"; }

# Each word is looked at once: the directory is kept, options are moved to
# the end of "$@", which then holds magview's options only.
dir=
web_port=
n=$#
while [ "$n" -gt 0 ]; do
  word=$1
  shift
  n=$((n - 1))
  case "$word" in
    -h|--help) sed -n '2,14s/^# \{0,1\}//p' "$0"; exit 0 ;;
    --web) web_port=${1:-8080}; break ;;
    -*) set -- "$@" "$word" ;;
    *) [ -z "$dir" ] || { echo "run.sh: one magazine directory only" >&2; exit 2; }
       dir=$word ;;
  esac
done

if [ -n "$web_port" ]; then
  sh scripts/install-deps.sh run web
  if [ -f build/web-libs/prefix/.built-libarchive ]; then
    say "building the magazine's page into $checkout/build/web (only what changed)..."
  else
    say "building the magazine's page into $checkout/build/web (the first time takes minutes: the C libraries from Debian's sources, then the programs for WebAssembly)..."
  fi
  sh scripts/web.sh
  say "serving the magazine's page: open http://127.0.0.1:$web_port/ (Ctrl-C ends it)"
  exec python3 -m http.server --bind 127.0.0.1 --directory build/web "$web_port"
fi

sh scripts/install-deps.sh run

if [ ! -f build/build.ninja ]; then
  say "configuring the build in $checkout/build"
  log=$(mktemp "${TMPDIR:-/tmp}/lumo-configure.XXXXXX")
  if ! cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  say "building the magazine (the first time takes a few minutes)..."
else
  say "building the magazine (only what changed)..."
fi
# Only what a reader runs: the three programs and the issue; the tests and
# benchmarks are the test command's.
cmake --build build --target magview textedition dosrun magazine

# One lasting magazine directory.
if [ -z "$dir" ]; then
  dir=$checkout/magazine
  default=1
else
  default=
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
if [ ! -f "$dir/data.dat" ]; then
  say "laying out the magazine directory $dir"
  cp build/magazine/data.dat build/magazine/kvx.com "$dir"/
elif [ -n "$default" ] && ! cmp -s build/magazine/data.dat "$dir/data.dat"; then
  say "bringing $dir up to date with the issue just built"
  cp build/magazine/data.dat build/magazine/kvx.com "$dir"/
fi

say "starting magview in $dir (leave with the Exit entry, or Ctrl-C)"
status=0
(cd "$dir" && exec "$checkout/build/magview" "$@") || status=$?

# A path as one shell word.
quote() {
  case "$1" in
    *[!A-Za-z0-9/._+-]*) printf "'%s'" "$(printf %s "$1" | sed "s/'/'\\\\''/g")" ;;
    *) printf %s "$1" ;;
  esac
}
d=$(quote "$dir")
bin=$(quote "$checkout/build")
viewers=
for name in bv.exe pv.exe cp.EXE; do [ ! -f "$dir/$name" ] || viewers="$viewers $name"; done
echo
echo "The magazine directory is $dir. To go on there:"
echo "  cd $d"
echo "The magazine again:"
echo "  $bin/magview"
echo "The plain-text edition lumo01.asc, and reading it:"
echo "  $bin/textedition"
echo "  iconv -f CP437 -t UTF-8 lumo01.asc | less"
if [ -n "$viewers" ]; then
  echo "The viewers F1-F3 copied here, with the issue's pictures and tunes:"
  echo "  unzip -o data.dat rv.sac 1.gif 1.S3M 2.S3M 3.S3M"
  case "$viewers" in *bv.exe*) echo "  $bin/dosrun --play 'bv.exe rv.sac'" ;; esac
  case "$viewers" in *pv.exe*) echo "  $bin/dosrun --play 'pv.exe 1.gif'    # a key ends it" ;; esac
  case "$viewers" in *cp.EXE*) echo "  $bin/dosrun --play 'cp.EXE 2.S3M'    # Escape ends it" ;; esac
else
  echo "The viewers: none yet (F1-F3 on \"Get the Viewers\" in Extras copy them here)."
fi
exit $status
