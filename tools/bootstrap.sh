#!/usr/bin/env bash
# Installs what is missing from Debian's packages, then configures and builds in build/.
# Usage: tools/bootstrap.sh run|test
set -euo pipefail
cd "$(dirname "$0")/.."

run_packages=(cmake g++ make qtbase5-dev libx11-dev libgl1-mesa-dri xvfb xauth imagemagick)
test_packages=(xdotool x11-utils x11-xserver-utils glslang-tools binutils-mingw-w64-x86-64
               g++-mingw-w64-x86-64 wine64 xserver-xorg-core xserver-xorg-video-dummy util-linux
               libxfixes-dev faketime xscreensaver xscreensaver-gl desktop-file-utils)

packages=("${run_packages[@]}")
if [ "${1:-run}" = test ]; then
    packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

if [ "${1:-run}" = test ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
    cmake --build build -j"$(nproc)"
else
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j"$(nproc)" --target Corvane corvane-render
fi
