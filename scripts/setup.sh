#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run. Idempotent: when all of
# them are present it changes nothing and touches no network.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev nlohmann-json3-dev libcli11-dev libssl-dev libcurl4-openssl-dev libplist-dev
  libbullet-dev libtweeny-dev libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core libstb-dev libicu-dev
  libcpp-httplib-dev libspdlog-dev libfmt-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  xvfb xauth xdotool jq openssl sqlite3
  clang-16 libclang-rt-16-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
