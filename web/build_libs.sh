#!/bin/sh
# Builds the C libraries the core needs (zlib, libarchive, libxmp, giflib;
# libpng's headers) for WebAssembly from Debian's source packages, into PREFIX.
# Each library is built once: a stamp in PREFIX marks it done, so a rerun
# costs nothing. Usage: build_libs.sh WORK_DIR PREFIX
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$1
prefix=$2
jobs=${WEB_JOBS:-2}
# Debian's emscripten finds its JavaScript tools (an optimised link's
# minifier, as in configure's test links) among Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# Debian's emscripten on Debian's python: a python3 found first on PATH (a
# pyenv shim costs 0.2 s a start) would run each of its hundreds of calls.
export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}"
mkdir -p "$work" "$prefix/lib" "$prefix/include"
work=$(cd "$work" && pwd)
prefix=$(cd "$prefix" && pwd)
# Compiles go to Emscripten's clang itself (web/emcc_direct.py), links to emcc.
direct="$here/emcc_direct.py $work/emcc-commands"
launcher="-DCMAKE_C_COMPILER_LAUNCHER=$here/emcc_direct.py;$work/emcc-commands"

# apt-get source needs deb-src entries; a Debian machine has the deb ones
# only. apt gets a configuration of its own in $work/apt: the system's
# archives as deb-src entries and a list directory of its own, fetched once,
# the system's apt left as it was (and no root needed).
apt_dir=$work/apt
apt_get() {
  apt-get -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1 "$@"
}
ensure_source_entries() {
  [ ! -f "$apt_dir/ready" ] || return 0
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  for f in /etc/apt/sources.list.d/*.sources; do
    grep -q "^Types: deb$" "$f" || continue  # an entry for sources only (an older run's) adds nothing
    sed -e 's/^Types: deb$/Types: deb-src/' "$f"
    echo
  done >"$apt_dir/sources.list.d/deb-src.sources"
  : >"$apt_dir/sources.list"
  [ ! -f /etc/apt/sources.list ] || sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
  apt_get update -qq >/dev/null
  touch "$apt_dir/ready"
}

# Unpacks Debian's source package $1 (patches applied) into $work/$1 once.
fetch() {
  [ -d "$work/$1" ] && return 0
  ensure_source_entries
  rm -rf "$work/get-$1" && mkdir -p "$work/get-$1"
  # The security archive may lack a file of its newest source; the release's
  # own version is the fallback.
  (cd "$work/get-$1" && { apt_get source -qq "$1" >/dev/null 2>&1 ||
    { rm -rf ./* && apt_get source -qq "$1/bookworm" >/dev/null 2>&1; }; })
  dir=$(find "$work/get-$1" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$dir" ] || { echo "web: no source of $1 (apt: $apt_dir)" >&2; exit 1; }
  mv "$dir" "$work/$1"
  rm -rf "$work/get-$1"
}

# Runs a build step with its output in $work/step.log, shown only on failure.
quietly() {
  "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log" >&2; echo "web: failed: $*" >&2; exit 1; }
}

done_already() { [ -f "$prefix/.built-$1" ]; }
# Said before each library's build: the first build takes minutes.
building() { echo "web: building $1 for WebAssembly from Debian's source package, into $prefix"; }
mark_done() { touch "$prefix/.built-$1"; }

# Compiles the listed C files of directory $2 into $prefix/lib/lib$1.a.
compile_into() {
  lib=$1 dir=$2
  shift 2
  objs=
  for f in "$@"; do
    quietly $direct emcc -O2 -c "$dir/$f" -o "$dir/${f%.c}.o" $CFLAGS_EXTRA
    objs="$objs $dir/${f%.c}.o"
  done
  rm -f "$prefix/lib/lib$lib.a"
  quietly emar rcs "$prefix/lib/lib$lib.a" $objs
}

if ! done_already zlib; then
  building zlib
  fetch zlib
  src="$work/zlib"
  CFLAGS_EXTRA="-DHAVE_UNISTD_H -DHAVE_STDARG_H" compile_into z "$src" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c \
    gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  mark_done zlib
fi

if ! done_already giflib; then
  building giflib
  fetch giflib
  src="$work/giflib"
  CFLAGS_EXTRA= compile_into gif "$src" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c \
    gif_hash.c openbsd-reallocarray.c
  cp "$src/gif_lib.h" "$prefix/include/"
  mark_done giflib
fi

# The page links no libpng: its one user, the PNG writer of platform/png.cpp,
# is compiled with the core but never called by the page, so its object
# stays out of the link. Its headers are all it needs (pnglibconf.h is the
# package's prebuilt default configuration); a page that called it would
# fail to link.
if ! done_already libpng; then
  echo "web: libpng's headers from Debian's source package, into $prefix"
  fetch libpng1.6
  src="$work/libpng1.6"
  cp "$src/png.h" "$src/pngconf.h" "$prefix/include/"
  cp "$src/scripts/pnglibconf.h.prebuilt" "$prefix/include/pnglibconf.h"
  mark_done libpng
fi

if ! done_already libxmp; then
  building libxmp
  fetch libxmp
  src="$work/libxmp"
  cd "$src"
  # Its checks' results are preloaded (libxmp-config.cache), the build
  # system named (a cross build, so configure runs no test program), its
  # test links unoptimised (LDFLAGS; a static library is linked by no one
  # here), and no debug information is made (configure's default CFLAGS
  # have -g). The
  # page loads its modules from memory: no depackers (they unpack files
  # only) and no ProWizard (Amiga packers' formats, which no module of the
  # issue is in), two fifths of its sources.
  cp "$here/libxmp-config.cache" config.cache
  CFLAGS=-O2 LDFLAGS=-O0 quietly emconfigure ./configure --quiet --cache-file=config.cache --build="$(uname -m)-unknown-linux-gnu" \
    --host=wasm32-unknown-emscripten --prefix="$prefix" --disable-shared --enable-static --disable-depackers \
    --disable-prowizard
  # Its make first lists each source's includes, one compiler run a source
  # in a row, for rebuilds after an edit, which this build never makes.
  : >depend
  quietly emmake make -s -j"$jobs" CC="$direct emcc"
  quietly emmake make -s install
  cd - >/dev/null
  mark_done libxmp
fi

if ! done_already libarchive; then
  building libarchive
  fetch libarchive
  rm -rf "$work/libarchive-build"
  # Makefiles, not Ninja: under Emscripten the shared and the static library
  # are both libarchive.a, which Ninja refuses; only the static one is built.
  # Its checks' results are preloaded (libarchive-checks.cmake): made one by
  # one, each an Emscripten compile, they take minutes.
  quietly emcmake cmake -S "$work/libarchive" -B "$work/libarchive-build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release "$launcher" \
    -C "$here/libarchive-checks.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF \
    -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_BZip2=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF \
    -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF -DENABLE_CNG=OFF -DENABLE_XATTR=OFF -DENABLE_ACL=OFF \
    -DENABLE_ICONV=OFF -DENABLE_WERROR=OFF
  # Only the objects the page links (zip reading, from a file or a file
  # descriptor, and what that calls), of the library's 160: a call into
  # another part fails the page's link, and its object is added here.
  objects=
  for o in archive_acl archive_check_magic archive_cryptor archive_entry archive_entry_sparse archive_entry_xattr \
    archive_hmac archive_ppmd8 archive_rb archive_read archive_read_add_passphrase archive_read_open_fd \
    archive_read_open_filename archive_read_support_format_zip archive_string archive_string_sprintf archive_util \
    archive_virtual; do
    objects="$objects libarchive/CMakeFiles/archive_static.dir/$o.c.o"
  done
  (cd "$work/libarchive-build" && quietly make -s -j"$jobs" -f libarchive/CMakeFiles/archive_static.dir/build.make $objects)
  rm -f "$prefix/lib/libarchive.a"
  (cd "$work/libarchive-build" && quietly emar rcs "$prefix/lib/libarchive.a" $objects)
  cp "$work/libarchive/libarchive/archive.h" "$work/libarchive/libarchive/archive_entry.h" "$prefix/include/"
  mark_done libarchive
fi
