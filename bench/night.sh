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

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target Corvane >/dev/null
program="$PWD/$build/bin/Corvane.scr"

work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 "${size}x24" 3>"$work/display" 2>/dev/null &
pids+=($!)
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$1/stat"
}

# No session bus and no login manager: only the X server tells.
XDG_RUNTIME_DIR="$work" CORVANE_FRAME_STATS=1 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb \
    DBUS_SESSION_BUS_ADDRESS=disabled: DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus" \
    "$program" /s 2>"$work/stats" &
saver=$!
pids+=($saver)

# One span: CPU (% of a core), frames a second and CPU ms a frame, after the settle.
span() {
    sleep "$settle"
    local first_line ticks0 ticks1 last_line cpu_ms
    first_line=$(($(wc -l <"$work/stats") + 1))
    ticks0=$(cpu_ticks "$saver")
    sleep "$seconds"
    ticks1=$(cpu_ticks "$saver")
    last_line=$(wc -l <"$work/stats")
    cpu_ms=$(((ticks1 - ticks0) * 1000 / $(getconf CLK_TCK)))
    # Frames: the count of the span's last stats line less that of the last line before it.
    awk -v first="$first_line" -v last="$last_line" -v cpu_ms="$cpu_ms" -v span="$seconds" '
        match($0, /\(frame [0-9]+ at/) {
            count = substr($0, RSTART + 7, RLENGTH - 10) + 0
            if (NR < first) before = count
            if (NR <= last) after = count
        }
        END {
            n = after - before
            printf "%.1f %.1f %s\n", cpu_ms / span / 10, n / span, (n > 0 ? sprintf("%.0f", cpu_ms / n) : "-")
        }' "$work/stats"
}

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores"
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "The saver at $size; ${seconds} s a span after ${settle} s to settle"
echo
printf '| %-17s | %-20s | %-17s | %-16s |\n' State "CPU (one core = 100 %)" "Frames per second" "CPU ms per frame"
printf '|%s|%s|%s|%s|\n' ------------------- ---------------------- ------------------- ------------------
read -r cpu rate per_frame <<<"$(span)"
printf '| %-17s | %-20s | %-17s | %-16s |\n' drawing "$cpu %" "$rate" "$per_frame"

xset s activate
read -r cpu rate per_frame <<<"$(span)"
printf '| %-17s | %-20s | %-17s | %-16s |\n' "displays off" "$cpu %" "$rate" "$per_frame"
echo
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
