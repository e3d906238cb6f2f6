#!/usr/bin/env bash
# Frame-time benchmark of the river scene with corvane-render on a virtual X
# server (Mesa llvmpipe unless a GPU is there). Prints figures, asserts nothing.
# Usage: bench/run.sh [build-dir [before]]   (default: build-bench, and the
# shader the golden frames of tests/fixtures/golden were rendered with)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
before=${2:-19a8b4145ee2e0f7213c002c7b7b9b6a97284c21}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target corvane-render >/dev/null
render="$PWD/$build/bin/corvane-render"

declare -A wall cpu
work=$(mktemp -d)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
source tools/virtual-display.sh
virtual_display "$work"

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores"
echo "Each line: median over the frames; a frame includes reading the picture back."
echo
echo "Scene (t = 11.4: hills, water and a band of sky; t = 0: water and shore only):"
for time in 11.4 0; do
    echo "  t = $time"
    "$render" --time "$time" --size 640x360 --frames 7 2>/dev/null | sed 's/^/    /'
    "$render" --time "$time" --size 1280x720 --frames 3 2>/dev/null | sed 's/^/    /'
done
echo
# At a few pixels the shader costs nothing; what remains of paintGL is the
# view's own work: texture bind, five uniforms, matrices and the draw call.
echo "Host side of a frame, outside the shader (CPU time in the view's paintGL):"
"$render" --time 11.4 --size 16x9 --frames 200 2>/dev/null | sed 's/^/    /'
echo "  (at larger sizes paintGL also holds work of the software driver that grows"
echo "   with the frame: the 'host set-up' figures above)"
echo
# The shader before and after, alternated so that the load of other work on
# the machine falls on both alike; CPU time is steadier than the wall clock.
if git show "$before:resources/fragment.glsl" >"$work/before.glsl" 2>/dev/null; then
    rounds=5
    echo "Before ($(git rev-parse --short "$before")) and after, 640x360 at t = 11.5, $rounds rounds of 8 frames:"
    for round in $(seq "$rounds"); do
        for shader in before after; do
            extra=()
            [ "$shader" = before ] && extra=(--fragment "$work/before.glsl")
            line=$("$render" --time 11.5 --size 640x360 --frames 8 "${extra[@]}" 2>/dev/null)
            echo "$shader $line" >>"$work/rounds"
            printf '    %-6s %s\n' "$shader" "$line"
        done
    done
    # Median over the rounds of each run's ms per frame and CPU ms per frame.
    median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    figure() { grep "^$1 " "$work/rounds" | sed -E "s/.* ([0-9.]+) $2 per frame.*/\\1/" | median; }
    for shader in before after; do
        wall[$shader]=$(figure "$shader" "ms")
        cpu[$shader]=$(figure "$shader" "ms CPU")
        printf '  %-6s %7.1f ms per frame, %7.1f ms CPU per frame (medians)\n' "$shader" "${wall[$shader]}" "${cpu[$shader]}"
    done
    awk -v wb="${wall[before]}" -v wa="${wall[after]}" -v cb="${cpu[before]}" -v ca="${cpu[after]}" \
        'BEGIN { printf "  after / before: %.2f of the frame time, %.2f of the CPU time\n", wa / wb, ca / cb }'
else
    echo "No shader at $before to compare with (not a git checkout?)."
fi
