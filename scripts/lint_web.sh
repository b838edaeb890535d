#!/bin/sh
# clang-tidy (.clang-tidy) over the sources only the page compiles (the
# page's host, platform/web/, and its program, web/main.cpp) and so the
# headers they include, with the page's compile commands (build-web/) and
# the flags em++ adds to them (its target, system root and defines). Any
# finding fails; so does a finding planted in the page's host header that
# goes unreported.
#   sh scripts/lint_web.sh [WEB_BUILD_DIR [NATIVE_BUILD_DIR]]
#   (default build-web/ and build/, both configured)
set -e
cd "$(dirname "$0")/.."
web=${1:-build-web}
native=${2:-build}
tidy=clang-tidy-16
if ! command -v $tidy >/dev/null; then
  echo "lint_web: $tidy is missing (sh scripts/install-deps.sh lint, as root)" >&2
  if [ -n "$CI" ]; then exit 2; else exit 0; fi
fi
for db in "$web" "$native"; do
  [ -f "$db/compile_commands.json" ] || { echo "lint_web: no $db/compile_commands.json" >&2; exit 2; }
done

out=$(mktemp "${TMPDIR:-/tmp}/lint_web.XXXXXX")
trap 'rm -rf "$out" "$out".*' EXIT
root=$(pwd)
files() { python3 scripts/compiled_sources.py "$1" | sed -n "s|^$root/||p" | sort -u; }
files "$native" > "$out.native"
files "$web" > "$out.web"
git ls-files '*.cpp' | sort | comm -12 - "$out.web" | comm -23 - "$out.native" > "$out.sources"
if [ ! -s "$out.sources" ]; then
  echo "lint_web: $web compiles no source of its own" >&2
  exit 2
fi
# em++'s own flags, which the compile commands leave to it, one argument each.
em++ --cflags | tr ' ' '\n' | sed '/^$/d; s/^/--extra-arg-before=/' > "$out.flags"
# shellcheck disable=SC2046 # one word per line of the flags' file
set -- $(cat "$out.flags")
status=0
sed "s|^|$root/|" "$out.sources" | xargs -P "$(nproc)" -n 1 $tidy -p "$web" --quiet "$@" > "$out" 2>/dev/null || status=$?
if grep -q ': \(warning\|error\):' "$out" || [ "$status" -ge 128 ]; then
  cat "$out"
  echo "lint_web: clang-tidy: $(grep ': \(warning\|error\):' "$out" | sort -u | wc -l) finding(s) in $(tr '\n' ' ' < "$out.sources")" >&2
  exit 1
fi

# A finding planted in the page's host header (through a file system
# overlay, the tree untouched) is reported through its source.
planted=platform/web/web_host
mkdir -p "$out.planted"
{ cat $planted.h; echo "inline int lint_planted(int x) { if (x = 2) return 1; return 0; }"; } > "$out.planted/web_host.h"
echo "{ \"version\": 0, \"use-external-names\": false, \"roots\": [ { \"name\": \"$root/$planted.h\", \"type\": \"file\", \"external-contents\": \"$out.planted/web_host.h\" } ] }" > "$out.planted/overlay.yaml"
$tidy -p "$web" --quiet "$@" --vfsoverlay="$out.planted/overlay.yaml" "$root/$planted.cpp" > "$out.planted/found" 2>/dev/null || true
if ! grep -q "^$root/$planted.h:.*warning:.*bugprone-assignment-in-if-condition" "$out.planted/found"; then
  echo "lint_web: clang-tidy did not report the finding planted in $planted.h: the page's headers go unchecked" >&2
  exit 1
fi
echo "lint_web: $(wc -l < "$out.sources") sources of the page and their headers, no finding"
