#!/bin/sh
# Static checks, failing on any finding:
#   - clang-tidy (.clang-tidy) over every project source the build compiles
#     (with the build's compile_commands.json) but the GoogleTest cases,
#     *_test.cpp: they are most of the time and the fewest findings, and the
#     stage has five minutes on two cores; a few sources of the same flags
#     in one parse, programs too (scripts/lint_sources.py); the headers only those cases
#     include (fixtures) are checked through one unit of cases each (the
#     build compiles them sixteen to a unit), their own lines alone; every
#     header the filter must see is seen, also by a group (a planted
#     finding), and so is a program's main (a planted exception);
#     the sources only the page compiles are checked by scripts/lint_web.sh;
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
trap 'rm -f "$out" "$out".*' EXIT
status=0

# The sources the build compiles (scripts/compiled_sources.py) that git
# tracks (no generated files), the test cases left out.
root=$(pwd)
python3 scripts/compiled_sources.py "$build" | sed -n "s|^$root/||p" | sort -u > "$out.files"
# A few sources of one target are checked in one parse (lint_sources.py
# says why and how a finding is still one of the source alone).
git ls-files '*.cpp' ':!:*_test.cpp' | sort | comm -12 - "$out.files" |
  python3 scripts/lint_sources.py $tidy "$build" "$build/lint" "$(nproc)" > "$out"
# Headers that only test cases include (fixtures): each checked through one
# unit of cases (tests/CMakeLists.txt) or case that includes it, its
# findings in the header alone counted. The build's own record of what each
# source includes says which; the lint's compile database (lint_sources.py)
# has each unit without the build's precompiled header.
ninja -C "$build" -t deps 2>/dev/null | awk -v root="$root/" '
  /^[^ ]/ { source = ""; next }
  { file = $1; if (index(file, root) != 1) next; file = substr(file, length(root) + 1) }
  source == "" { source = file; next }
  file ~ /\.h$/ { print source, file }' | sort -u > "$out.includes"
git ls-files '*.h' | sort > "$out.headers"
grep -Ev '(_test\.cpp|/tests/CMakeFiles/test_[^/]*\.dir/Unity/unity_[0-9]+_cxx\.cxx) ' "$out.includes" |
  cut -d' ' -f2 | sort -u | comm -13 - "$out.headers" > "$out.fixtures"
while read -r header; do
  includer=$(grep " $header\$" "$out.includes" | head -n 1 | cut -d' ' -f1)
  if [ -z "$includer" ]; then
    case $header in
      platform/web/*) ;;  # the page's own: scripts/lint_web.sh checks them
      *) echo "lint: $header is compiled by no source of $build, unchecked" >&2 ;;
    esac
  else
    echo "$header $root/$includer"
  fi
done < "$out.fixtures" | xargs -P "$(nproc)" -n 2 sh -c \
  '"$0" -p "$1" --quiet --line-filter="[{\"name\":\"$2\"}]" "$3" 2>/dev/null || [ $? -lt 128 ] || echo "$3: error: clang-tidy crashed"' \
  $tidy "$build/lint" >> "$out"
if grep -q ': \(warning\|error\):' "$out"; then
  cat "$out"
  echo "lint: clang-tidy: $(grep ': \(warning\|error\):' "$out" | sort -u | wc -l) finding(s)" >&2
  status=1
fi

# The header filter sees every header: each one git tracks matches it, and
# findings planted in a nested header and in its source (through a file
# system overlay, the tree untouched) are reported, by the source alone and
# by its group (where the source is an included file too).
filter=$(sed -n "s/^HeaderFilterRegex: *'\(.*\)'$/\1/p" .clang-tidy)
unseen=$(git ls-files '*.h' | sed "s|^|$root/|" | grep -Ev "$filter" || true)
if [ -n "$unseen" ]; then
  echo "$unseen"
  echo "lint: HeaderFilterRegex in .clang-tidy leaves out the headers above" >&2
  status=1
fi
# And a program's main is checked in a group too, renamed there: an
# exception planted to leave it must be reported through the group. One
# overlay holds all the planted copies.
planted=platform/terminal/key_decoder
program=bench/pixels.cpp
mkdir -p "$build/lint-planted"
roots=
for file in $planted.h $planted.cpp $program; do
  copy=$(cd "$build" && pwd)/lint-planted/$(basename "$file")
  if [ "$file" = $program ]; then
    sed '/^int main(.*{$/a\
  static volatile int lint_planted = 0;\
  if (lint_planted != 0) throw lint_planted;' "$file" > "$copy"
  else
    { cat "$file"; echo "inline int lint_planted_${file##*.}(int x) { if (x = 2) return 1; return 0; }"; } > "$copy"
  fi
  roots="$roots${roots:+, }{ \"name\": \"$root/$file\", \"type\": \"file\", \"external-contents\": \"$copy\" }"
done
echo "{ \"version\": 0, \"use-external-names\": false, \"roots\": [ $roots ] }" > "$build/lint-planted/overlay.yaml"
reported() { grep -q "^$root/$1:.*warning:.*bugprone-assignment-in-if-condition" "$out.planted"; }
$tidy -p "$build/lint" --quiet --vfsoverlay="$build/lint-planted/overlay.yaml" $planted.cpp > "$out.planted" 2>/dev/null || true
if ! reported $planted.h; then
  echo "lint: clang-tidy did not report the finding planted in $planted.h: headers go unchecked" >&2
  status=1
fi
group=$(grep " $root/$planted.cpp" "$build/lint/groups" | cut -d' ' -f1)
$tidy -p "$build/lint" --quiet --vfsoverlay="$build/lint-planted/overlay.yaml" "$group" > "$out.planted" 2>/dev/null || true
if [ "${group%.cpp}" = "$root/$planted" ] || ! reported $planted.h || ! reported $planted.cpp; then
  echo "lint: the group of $planted.cpp ($group) did not report the findings planted in it and its header" >&2
  status=1
fi
group=$(grep " $root/$program" "$build/lint/groups" | cut -d' ' -f1)
$tidy -p "$build/lint" --quiet --vfsoverlay="$build/lint-planted/overlay.yaml" "$group" > "$out.planted" 2>/dev/null || true
if [ "$group" = "$root/$program" ] || ! grep -q "^$root/$program:.*warning:.*lint_main_.*bugprone-exception-escape" "$out.planted"; then
  echo "lint: the group of $program ($group) did not report the exception planted to leave its main" >&2
  status=1
fi

base=${LINT_BASE:-$(git log -1 --format=%H -- .clang-format)}
if [ -n "$base" ]; then
  git-clang-format-16 --binary $format --diff "$base" -- '*.cpp' '*.h' > "$out" 2>&1 || true
  if grep -q '^@@' "$out"; then
    cat "$out"
    echo "lint: clang-format: lines changed since $(git rev-parse --short "$base") want the layout above" >&2
    echo "lint: (git-clang-format-16 --binary $format $base -- '*.cpp' '*.h' applies it)" >&2
    status=1
  fi
fi
[ $status = 0 ] && echo "lint: clean"
exit $status
