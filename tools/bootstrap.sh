#!/usr/bin/env bash
# Installs what is missing from Debian's packages, then configures and builds in build/.
# Usage: tools/bootstrap.sh run|test
set -euo pipefail
cd "$(dirname "$0")/.."

run_packages=(cmake g++ make pkg-config qtbase5-dev libx11-dev libgl1-mesa-dri xvfb xauth imagemagick
              qtwayland5 liblayershellqtinterface-dev layer-shell-qt libwayland-dev libxss-dev libxext-dev
              qtbase5-private-dev wayland-protocols plasma-wayland-protocols
              libxres-dev)
test_packages=(xdotool x11-utils x11-xserver-utils glslang-tools binutils-mingw-w64-x86-64
               g++-mingw-w64-x86-64 wine64 xserver-xorg-core xserver-xorg-video-dummy util-linux
               libxfixes-dev faketime xscreensaver xscreensaver-gl desktop-file-utils
               sway grim wtype weston xsecurelock dbus-x11 cage xwayland openbox
               wixl msitools osslsigncode openssl appstream python3)
# KWin's, mutter's and GNOME shell's headless sessions for their tests, without the
# desktops they recommend; mutter's screen cast read back through PipeWire and GStreamer.
lean_test_packages=(kwin-wayland mutter gnome-shell pipewire wireplumber gstreamer1.0-tools gstreamer1.0-pipewire
                    gstreamer1.0-plugins-base gstreamer1.0-plugins-good)

packages=("${run_packages[@]}")
if [ "${1:-run}" = test ]; then
    packages+=("${test_packages[@]}")
fi

source tools/packages.sh
install_missing "${packages[@]}"
if [ "${1:-run}" = test ]; then
    install_missing --no-install-recommends "${lean_test_packages[@]}"
fi

if [ "${1:-run}" = test ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
    cmake --build build -j"$(nproc)"
else
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j"$(nproc)" --target Corvane corvane-render
fi
