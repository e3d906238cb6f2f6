# shellcheck shell=bash
# Sourced by the benchmarks that measure one Corvane process on a virtual X
# server, span by span: builds the program into $build, starts Xvfb of $size
# in a private $work folder (both gone on exit), and gives span PID, which
# prints CPU (% of a core), frames a second and CPU ms a frame over $seconds
# after $settle, from the stats the program writes to $work/stats.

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

span() {
    local pid=$1 first_line ticks0 ticks1 last_line cpu_ms
    sleep "$settle"
    first_line=$(($(wc -l <"$work/stats") + 1))
    ticks0=$(cpu_ticks "$pid")
    sleep "$seconds"
    ticks1=$(cpu_ticks "$pid")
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
