#!/bin/sh
# Builds everything and runs every test (the README's test command).
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
# Under CI a compiler warning fails the build.
werror=OFF
if [ -n "$CI" ]; then werror=ON; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_WERROR=$werror >/dev/null
cmake --build build --parallel
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
# clang-tidy and clang-format: any finding fails.
sh scripts/lint.sh build
# The magazine's page: built for the browser, tested in headless Chromium.
sh scripts/web.sh
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error && node --test --test-concurrency=1)
# CI also runs every test built with the sanitizers, and fuzzes for a while.
if [ -n "$CI" ]; then sh scripts/sanitize.sh; fi
