#!/bin/sh
# Installs the Debian packages that building, running and testing need.
set -e
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config git ca-certificates \
  libgtest-dev libarchive-dev libxmp-dev libasound2-dev libgif-dev libpng-dev zlib1g-dev \
  libvterm-dev console-setup-linux tmux zip unzip >/dev/null
