#!/bin/sh
# Builds everything, lays out a fresh magazine directory and starts the
# viewer in it (the README's run command).
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel >/dev/null
dir=$(mktemp -d "${TMPDIR:-/tmp}/lumo-magazine.XXXXXX")
cp -r build/magazine/. "$dir"/
viewer="$PWD/build/magview"
cd "$dir"
status=0
"$viewer" || status=$?
# Below the closing screen: where the copies F1 to F3 made are.
echo "magazine directory: $dir"
exit $status
