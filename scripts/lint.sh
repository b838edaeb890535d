#!/bin/sh
# Static checks, failing on any finding:
#   - clang-tidy (.clang-tidy) over every project source the build compiles
#     (with the build's compile_commands.json) but the GoogleTest cases,
#     *_test.cpp: they are most of the time and the fewest findings, and the
#     stage has five minutes on two cores;
#   - clang-format (.clang-format) over the lines changed since the style was
#     set down (the last commit that touched .clang-format), so code written
#     before keeps its layout and new code follows the style.
#
#   sh scripts/lint.sh [BUILD_DIR]     (default build/, configured and built)
#   LINT_BASE=origin/main sh scripts/lint.sh   formats only what you changed
#
# A finding that is right to keep gets a NOLINT(check) comment saying why.
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
tidy=clang-tidy-16
format=clang-format-16
for tool in $tidy $format git-clang-format-16; do
  if ! command -v $tool >/dev/null; then
    echo "lint: $tool is missing (sh scripts/install-deps.sh lint, as root)" >&2
    # Under CI a missing tool fails; a reader without root still gets the tests.
    if [ -n "$CI" ]; then exit 2; else exit 0; fi
  fi
done
[ -f "$build/compile_commands.json" ] ||
  { echo "lint: no $build/compile_commands.json: configure and build first" >&2; exit 2; }

out=$(mktemp "${TMPDIR:-/tmp}/lint.XXXXXX")
trap 'rm -f "$out" "$out.files"' EXIT
status=0

# The sources in the compile database that git tracks (no generated files),
# the test cases left out.
root=$(pwd)
grep -o '"file": "[^"]*"' "$build/compile_commands.json" | sed 's/^"file": "//; s/"$//' |
  sed -n "s|^$root/||p" | sort -u > "$out.files"
git ls-files '*.cpp' ':!:*_test.cpp' | sort | comm -12 - "$out.files" | sed "s|^|$root/|" |
  xargs -P "$(nproc)" -n 2 sh -c '"$@" 2>/dev/null || [ $? -lt 128 ] || echo "$*: error: clang-tidy crashed"' \
    sh $tidy -p "$build" --quiet > "$out"
if grep -q ': \(warning\|error\):' "$out"; then
  cat "$out"
  echo "lint: clang-tidy: $(grep -c ': \(warning\|error\):' "$out") finding(s)" >&2
  status=1
fi

base=${LINT_BASE:-$(git log -1 --format=%H -- .clang-format)}
if [ -n "$base" ]; then
  git-clang-format-16 --binary $format --diff "$base" -- '*.cpp' '*.h' > "$out" 2>&1 || true
  if grep -q '^@@' "$out"; then
    cat "$out"
    echo "lint: clang-format: lines changed since $(git rev-parse --short "$base") want the layout above" >&2
    echo "lint: (git-clang-format-16 --binary $format $base applies it)" >&2
    status=1
  fi
fi
[ $status = 0 ] && echo "lint: clean"
exit $status
