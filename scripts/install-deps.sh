#!/bin/sh
# Installs the Debian packages that are missing, and only those.
#
#   sh scripts/install-deps.sh            every list in scripts/packages/
#   sh scripts/install-deps.sh run        only scripts/packages/run.txt
#   sh scripts/install-deps.sh run web    several lists
#
# Each list is scripts/packages/NAME.txt, one package per line ('#' starts a
# comment; PACKAGE:COMMAND only when COMMAND is missing). A new group of packages is a new list; the test command installs
# them all. When nothing is missing this neither asks apt nor needs root.
# While another program holds the package manager's lock it waits.
set -e
here=$(dirname "$0")/packages
if [ $# = 0 ]; then
  lists=$(ls "$here"/*.txt)
else
  lists=
  for name in "$@"; do
    [ -f "$here/$name.txt" ] || { echo "install-deps: no package list $here/$name.txt" >&2; exit 2; }
    lists="$lists $here/$name.txt"
  done
fi
# shellcheck disable=SC2086
wanted=$(sed -e 's/#.*//' $lists | tr -s ' \t' '\n\n' | grep -v '^$' | sort -u)
missing=
for package in $wanted; do
  # PACKAGE:COMMAND stands for a package only needed while COMMAND is missing
  # (npm, which a nodejs from elsewhere brings along and Debian's conflicts with).
  case "$package" in
    *:*) if command -v "${package#*:}" >/dev/null 2>&1; then continue; fi
         package=${package%%:*} ;;
  esac
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  case "$status" in
    *" installed") ;;
    *) missing="$missing $package" ;;
  esac
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" != 0 ]; then
  echo "install-deps: missing Debian packages:$missing" >&2
  echo "install-deps: install them as root: sudo sh scripts/install-deps.sh $*" >&2
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
log=$(mktemp "${TMPDIR:-/tmp}/install-deps.XXXXXX")
trap 'rm -f "$log"' EXIT
# Runs apt-get quietly; while another apt or dpkg holds its lock, waits for it.
apt() {
  said=
  while :; do
    if apt-get "$@" >"$log" 2>&1; then return 0; fi
    if grep -qi 'could not get lock\|unable to acquire the dpkg frontend lock\|unable to lock' "$log"; then
      if [ -z "$said" ]; then
        echo "install-deps: another program is installing packages; waiting for it to finish..."
        said=1
      fi
      sleep 3
      continue
    fi
    cat "$log" >&2
    return 1
  done
}
echo "install-deps: installing missing Debian packages:$missing"
apt update -qq
# shellcheck disable=SC2086
apt install -y -qq --no-install-recommends $missing
echo "install-deps: done"
