#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the player need.
# Does nothing when every package is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang
  libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  mono-devel libmono-2.0-dev mono-mcs
  libpng-dev libjpeg62-turbo-dev zlib1g-dev lzma-dev
  librecast-dev libbullet-dev libenet-dev libsqlite3-dev
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  libsndfile1-dev libxmp-dev libopenal-dev
  attr flex bison libjansson-dev
  libfreetype-dev fonts-dejavu-core tzdata
  g++-arm-linux-gnueabihf qemu-user
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libjemalloc2 libmimalloc2.0
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
