#!/usr/bin/env bash
# Frame-time benchmark of the river scene with corvane-render on a virtual X
# server (Mesa llvmpipe unless a GPU is there). Prints figures, asserts nothing.
# Usage: bench/run.sh [build-dir]   (default: build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target corvane-render >/dev/null
render="$PWD/$build/bin/corvane-render"

work=$(mktemp -d)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
if [ -z "${DISPLAY:-}" ]; then
    export LIBGL_ALWAYS_SOFTWARE=1
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$work/display")"
fi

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
