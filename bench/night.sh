#!/usr/bin/env bash
# The saver (/s) through the night, on a virtual X server of the given size:
# its CPU use while it draws, and while the displays are off (the server's
# own screen saver active, as `xset s activate` does; DPMS is not offered by
# Xvfb). Prints figures, asserts nothing. Frames a second from the program's
# own count, CPU of the whole process (its threads and the driver's
# included) over each span.
#
# Usage: bench/night.sh [build-dir] [seconds per span] [size]
#        (defaults: build-bench, 20, 1920x1080)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
seconds=${2:-20}
size=${3:-1920x1080}
settle=5 # first seconds of each span left out: shaders built, scale settling, sleep taking hold

source bench/spans.sh

# No session bus and no login manager: only the X server tells.
XDG_RUNTIME_DIR="$work" CORVANE_FRAME_STATS=1 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb \
    DBUS_SESSION_BUS_ADDRESS=disabled: DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus" \
    "$program" /s 2>"$work/stats" &
saver=$!
pids+=($saver)

echo "The saver at $size; ${seconds} s a span after ${settle} s to settle"
echo
printf '| %-17s | %-20s | %-17s | %-16s |\n' State "CPU (one core = 100 %)" "Frames per second" "CPU ms per frame"
printf '|%s|%s|%s|%s|\n' ------------------- ---------------------- ------------------- ------------------
read -r cpu rate per_frame <<<"$(span "$saver")"
printf '| %-17s | %-20s | %-17s | %-16s |\n' drawing "$cpu %" "$rate" "$per_frame"

xset s activate
read -r cpu rate per_frame <<<"$(span "$saver")"
printf '| %-17s | %-20s | %-17s | %-16s |\n' "displays off" "$cpu %" "$rate" "$per_frame"
echo
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
