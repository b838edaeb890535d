#!/bin/sh
# Builds the magazine's page into build/web/ (index.html, page.js, lumo.js,
# lumo.wasm, data.dat, kvx.com): the core compiled to WebAssembly with
# Debian's emscripten, the C libraries built from Debian's source packages
# (kept in build/web-libs/, so a rerun only rebuilds what changed).
set -e
cd "$(dirname "$0")/.."
command -v emcc >/dev/null || { echo "web: emcc missing (scripts/install-deps.sh installs emscripten)" >&2; exit 1; }
# Debian's emscripten finds its JavaScript tools among Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
jobs=${WEB_JOBS:-$(nproc)}
# Runs a step with its output shown only when it fails.
quietly() {
  log=$(mktemp "${TMPDIR:-/tmp}/lumo-web.XXXXXX")
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "web: failed: $*" >&2
    exit 1
  fi
  rm -f "$log"
}

# The native build makes the issue (data.dat, kvx.com) and the ROM font.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
quietly cmake --build build --parallel "$jobs" --target magazine platform

WEB_JOBS=$jobs sh web/build_libs.sh build/web-libs/src build/web-libs/prefix

if [ ! -f build/web-build/build.ninja ]; then
  quietly emcmake cmake -S web -B build/web-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLUMO_WEB_PREFIX="$PWD/build/web-libs/prefix" \
    -DLUMO_ROM_FONT_CPP="$PWD/build/platform/generated/rom_font.cpp"
fi
quietly cmake --build build/web-build --parallel "$jobs"

mkdir -p build/web
cp web/page/index.html web/page/page.js build/web-build/lumo.js \
  build/web-build/lumo.wasm build/magazine/data.dat build/magazine/kvx.com build/web/
echo "web: build/web/ ($(du -cb build/web/* | tail -n 1 | cut -f 1) bytes)"
