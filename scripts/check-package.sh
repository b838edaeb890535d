#!/bin/sh
# Builds the Debian package from the install rules (cpack), installs it with
# dpkg into a scratch root and runs it from there: magview --version from
# PATH, and textedition in a copy of the sample issue the package carries.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target magview textedition dosrun magazine >/dev/null
rm -rf build/package
log=$(mktemp "${TMPDIR:-/tmp}/lumo-package-log.XXXXXX")
cpack --config build/CPackConfig.cmake -B build/package >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; exit 1; }
deb=$(ls build/package/*.deb)
echo "check-package: $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\):/  \1:/p'

root=$(mktemp -d "${TMPDIR:-/tmp}/lumo-package.XXXXXX")
trap 'rm -rf "$root" "$log"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
# The scratch root's own database knows none of the libraries: they are
# looked up on this machine's instead, just below.
dpkg --root="$root" --force-depends -i "$deb" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/([^)]*)//; s/|.*//; s/ //g' | while read -r package; do
  [ -z "$package" ] || dpkg-query -W "$package" >/dev/null 2>&1 ||
    { echo "check-package: dependency $package is not installed here" >&2; exit 1; }
done

PATH=$root/usr/bin:$PATH
export PATH
[ "$(command -v magview)" = "$root/usr/bin/magview" ]
magview --version
reader=$root/reader
mkdir "$reader"
cd "$reader"
if magview </dev/null 2>"$root/message"; then exit 1; fi
grep -q "The sample issue is in $root/usr/share/lumo-magazine/magazine" "$root/message"
cp "$root/usr/share/lumo-magazine/magazine/"* .
textedition </dev/null | grep -q "lumo01.asc was created"
[ -s lumo01.asc ]
# The window's library is shipped and opened from bin/: without a display
# the refusal is the window's own, not a missing library.
[ -n "$(find "$root/usr/lib" -path '*/lumo-magazine/liblumo-window.so')" ]
if env -u DISPLAY -u WAYLAND_DISPLAY magview --window </dev/null 2>"$root/message"; then exit 1; fi
grep -q "shows nothing" "$root/message" || { cat "$root/message" >&2; exit 1; }
echo "check-package: installed into a scratch root, magview --version ran from PATH, textedition made lumo01.asc, magview --window opened the window's library"
