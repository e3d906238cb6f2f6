#!/usr/bin/env bash
# The wallpaper (--wallpaper) at its default caps on a virtual X server of the
# given size, with no window manager: its CPU use while it shows, and while a
# window covers the whole screen. Prints figures, asserts nothing. Frames a
# second from the program's own count, CPU of the whole process (its
# threads and the driver's included) over each span.
#
# Usage: bench/wallpaper.sh [build-dir] [seconds per span] [size] [-- wallpaper options...]
#        (defaults: build-bench, 20, 1920x1080)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
seconds=${2:-20}
size=${3:-1920x1080}
shift $(($# < 3 ? $# : 3))
[ "${1:-}" = "--" ] && shift
options=("$@")
settle=5 # first seconds of each span left out: shaders built, scale settling, sleep taking hold

source bench/spans.sh

XDG_RUNTIME_DIR="$work" CORVANE_FRAME_STATS=1 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb \
    "$program" --wallpaper "${options[@]}" 2>"$work/stats" &
wallpaper=$!
pids+=($wallpaper)

echo "Wallpaper options: ${options[*]:-(defaults)}; ${seconds} s a span after ${settle} s to settle"
echo
printf '| %-9s | %-10s | %-20s | %-17s | %-16s |\n' Size State "CPU (one core = 100 %)" "Frames per second" "CPU ms per frame"
printf '|%s|%s|%s|%s|%s|\n' ----------- ------------ ---------------------- ------------------- ------------------
read -r cpu rate per_frame <<<"$(span "$wallpaper")"
printf '| %-9s | %-10s | %-20s | %-17s | %-16s |\n' "$size" visible "$cpu %" "$rate" "$per_frame"

# A window over the whole screen, as a full-screen program's: nothing to see.
xmessage -geometry "${size}+0+0" -center covered >/dev/null 2>&1 &
pids+=($!)
read -r cpu rate per_frame <<<"$(span "$wallpaper")"
printf '| %-9s | %-10s | %-20s | %-17s | %-16s |\n' "$size" covered "$cpu %" "$rate" "$per_frame"
echo "Scale drawn at (last line): $(sed -n 's/.*scale \([0-9.]*\) (frame.*/\1/p' "$work/stats" | tail -1)"
