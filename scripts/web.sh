#!/bin/sh
# Builds the magazine's page into build/web/ (index.html, its manifest and
# service worker, and content-hashed page.js, lumo.js, lumo.wasm, data.dat,
# kvx.com and icons, each with gzip and brotli copies): the core compiled to
# WebAssembly with Debian's emscripten, the C libraries built from Debian's
# source packages (kept in build/web-libs/, so a rerun only rebuilds what
# changed).
set -e
cd "$(dirname "$0")/.."
command -v emcc >/dev/null || { echo "web: emcc missing (scripts/install-deps.sh installs emscripten)" >&2; exit 1; }
# Debian's emscripten finds its JavaScript tools among Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# and runs on Debian's python (web/build_libs.sh says why).
export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}"
jobs=${WEB_JOBS:-$(nproc)}
# Runs a step with its output shown only when it fails (the builds show
# their progress as they go).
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

# WEB_NATIVE_BUILT=1: the test command's build stage has made them (and is
# still building in build/, where a second build must not run).
if [ -z "$WEB_NATIVE_BUILT" ]; then
  echo "web: the native build's issue (data.dat, kvx.com) and ROM font, in build/"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --parallel "$jobs" --target magazine platform
fi

WEB_JOBS=$jobs sh web/build_libs.sh build/web-libs/src build/web-libs/prefix

echo "web: the programs compiled to WebAssembly (lumo.js, lumo.wasm), in build-web/"
# The project's own CMakeLists.txt with Emscripten's toolchain: the core
# and the page's host, without the terminal and window hosts. Compiles go
# to Emscripten's clang itself (web/emcc_direct.py), links to em++.
if [ ! -f build-web/build.ninja ]; then
  direct="$PWD/web/emcc_direct.py;$PWD/build-web/emcc-commands"
  quietly emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER_LAUNCHER="$direct" -DCMAKE_CXX_COMPILER_LAUNCHER="$direct" \
    -DLUMO_WEB_PREFIX="$PWD/build/web-libs/prefix" \
    -DLUMO_ROM_FONT_CPP="$PWD/build/platform/generated/rom_font.cpp"
fi
cmake --build build-web --parallel "$jobs"

python3 web/publish.py web/page build-web build/magazine build/web
echo "web: build/web/ ($(du -cb $(find build/web -type f ! -name '*.gz' ! -name '*.br') | tail -n 1 | cut -f 1) bytes, compressed copies aside)"
