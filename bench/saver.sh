#!/usr/bin/env bash
# The real saver (/s) on a virtual X server of each size: the scene with the
# adaptive render scale and pinned to scale 1, and the saver fixture (a
# trivial shader, the window's own ceiling) at scale 1, each with 4 samples a
# pixel and with none. Frames a second delivered (counted by the program),
# the scale it settled on, and the whole process's CPU use. Prints figures,
# asserts nothing.
# Usage: bench/saver.sh [build-dir] [seconds per run] [sizes...]
#        (defaults: build-bench, 20, 1920x1080 1280x720)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
seconds=${2:-20}
sizes=("${@:3}")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 1280x720)
settle=$((seconds / 4 > 5 ? seconds / 4 : 5)) # first seconds left out: shaders built, scale settling

# The fixture is built with the tests' targets.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target Corvane corvane-fixture >/dev/null
saver="$PWD/$build/bin/Corvane.scr"
fixture="$PWD/$build/bin/corvane-fixture"

work=$(mktemp -d)
xvfb=""
pid=""
trap 'kill $pid $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1 CORVANE_FRAME_STATS=1
unset CORVANE_RENDER_SCALE CORVANE_SAMPLES

cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$1/stat"
}

# run PROGRAM NAME SIZE PIN SAMPLES: one row of the table; PIN empty for the adaptive scale.
run() {
    local program=$1 name=$2 size=$3 pin=$4 samples=$5
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done

    DISPLAY=":$(cat "$work/display")" CORVANE_RENDER_SCALE=$pin CORVANE_SAMPLES=$samples \
        "$program" /s 2>"$work/stats" &
    pid=$!
    sleep "$settle"
    local first_line ticks0 ticks1
    first_line=$(($(wc -l <"$work/stats") + 1))
    ticks0=$(cpu_ticks "$pid")
    sleep $((seconds - settle))
    ticks1=$(cpu_ticks "$pid")
    local last_line
    last_line=$(wc -l <"$work/stats")
    kill "$pid" "$xvfb"
    wait "$pid" "$xvfb" 2>/dev/null || true
    pid=""
    xvfb=""

    # Once at start: "Corvane: screen 0: renderer llvmpipe (...), 0 samples";
    # then a line a second, on the view's clock:
    # "Corvane: screen 0: 17 fps, scale 0.210 (frame 412 at 24.018 s)".
    local asked
    asked=$(sed -n 's/.*, \([0-9]*\) samples$/\1/p' "$work/stats" | head -1)
    sed -n "${first_line},${last_line}p" "$work/stats" | tr -d '()' | awk \
        -v name="$name" -v size="$size" -v pin="${pin:-adaptive}" -v samples="${asked:--}" \
        -v span=$((seconds - settle)) -v cpu_ms=$(((ticks1 - ticks0) * 1000 / $(getconf CLK_TCK))) \
        '/ fps, scale / { if (n++ == 0) { frame0 = $9; time0 = $11 } frame = $9; time = $11; scale = $7 }
         END {
             rate = time > time0 ? (frame - frame0) / (time - time0) : 0
             printf "| %s | %s | %s | %s | %.1f | %s | %d %% | %s |\n", size, name, pin, samples, rate,
                    n ? scale : "-", cpu_ms / span / 10, (rate > 0 ? sprintf("%.0f", cpu_ms / (rate * span)) : "-")
         }'
}

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores"
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Each run ${seconds} s; frames and CPU counted over the last $((seconds - settle)) s."
echo
echo "| Size | Program | Scale | Samples | Frames per second | Scale drawn at | CPU (one core = 100 %) | CPU ms per frame |"
echo "|---|---|---|---|---|---|---|---|"
for size in "${sizes[@]}"; do
    for samples in 4 0; do
        run "$saver" scene "$size" "" "$samples"
    done
    for samples in 4 0; do
        run "$saver" scene "$size" 1 "$samples"
    done
    for samples in 4 0; do
        run "$fixture" "trivial shader" "$size" 1 "$samples"
    done
done
echo
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
