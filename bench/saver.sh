#!/usr/bin/env bash
# The real saver (/s) on a virtual X server of each size. Prints figures,
# asserts nothing. Frames a second delivered (counted by each program), the
# scale drawn at, and the whole process's CPU use, over the last three
# quarters of each run.
#
# First, what the saver's window costs: the floor (bench/floor, the cheapest
# way to put a full-screen frame on this renderer: a texture of an eighth of
# the screen spread over a plain GL window, as fast as it goes, and again at
# the views' 25 ms tick), the saver with its scale pinned to 1/64 (the scene
# costs nothing, the window is all) and the adaptive saver. With --before REV
# the saver built from that git revision runs in the same rounds, and each
# figure gets its ratio to it. Rounds alternate the programs, so that the
# machine's load falls on all alike; the table shows each figure's median.
#
# Then the scene adaptive and pinned to scale 1, and the saver fixture (a
# trivial shader) at scale 1, each with 4 samples a pixel and with none.
#
# Usage: bench/saver.sh [--before REV] [--rounds N] [build-dir] [seconds per run] [sizes...]
#        (defaults: 3 rounds, build-bench, 20, 1920x1080 1280x720)
set -euo pipefail
cd "$(dirname "$0")/.."

before=""
rounds=3
while [ $# -gt 0 ]; do
    case $1 in
        --before) before=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        *) break ;;
    esac
done
build=${1:-build-bench}
seconds=${2:-20}
sizes=("${@:3}")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 1280x720)
settle=$((seconds / 4 > 5 ? seconds / 4 : 5)) # first seconds left out: shaders built, scale settling

# The fixture is built with the tests' targets.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target Corvane corvane-fixture corvane-floor >/dev/null
saver="$PWD/$build/bin/Corvane.scr"
fixture="$PWD/$build/bin/corvane-fixture"
floor="$PWD/$build/bin/corvane-floor"

# The revision to compare with, built in a work tree of its own beside the build.
old_saver=""
if [ -n "$before" ]; then
    revision=$(git rev-parse --verify "$before^{commit}")
    old_tree="$PWD/$build-before/source"
    if [ "$(git -C "$old_tree" rev-parse HEAD 2>/dev/null || true)" != "$revision" ]; then
        git worktree remove --force "$old_tree" 2>/dev/null || rm -rf "$old_tree"
        git worktree prune
        git worktree add --quiet --detach "$old_tree" "$revision"
    fi
    cmake -S "$old_tree" -B "$build-before/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build-before/build" -j"$(nproc)" --target Corvane >/dev/null
    old_saver="$build-before/build/bin/Corvane.scr"
fi

work=$(mktemp -d)
xvfb=""
pid=""
trap 'kill $pid $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1 CORVANE_FRAME_STATS=1
unset CORVANE_RENDER_SCALE CORVANE_SAMPLES

cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$1/stat"
}

# measure SIZE COMMAND...: runs the command on a screen of that size and sets
# rate (frames a second), scale (the last one reported, or -), asked (samples
# a pixel asked for, or -), cpu (% of one core) and cpu_per_frame (ms). The programs print
# "... N fps, scale S (frame F at T s)" (the floor without the scale), and the
# views "..., N samples" once at start.
measure() {
    local size=$1
    shift
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done

    DISPLAY=":$(cat "$work/display")" "$@" 2>"$work/stats" &
    pid=$!
    sleep "$settle"
    local first_line ticks0 ticks1 last_line
    first_line=$(($(wc -l <"$work/stats") + 1))
    ticks0=$(cpu_ticks "$pid")
    sleep $((seconds - settle))
    ticks1=$(cpu_ticks "$pid")
    last_line=$(wc -l <"$work/stats")
    kill "$pid" "$xvfb"
    wait "$pid" "$xvfb" 2>/dev/null || true
    pid=""
    xvfb=""

    asked=$(sed -n 's/.*, \([0-9]*\) samples$/\1/p' "$work/stats" | head -1)
    asked=${asked:--}
    local figures
    figures=$(sed -n "${first_line},${last_line}p" "$work/stats" | awk \
        -v span=$((seconds - settle)) -v cpu_ms=$(((ticks1 - ticks0) * 1000 / $(getconf CLK_TCK))) '
        / fps/ && match($0, /frame [0-9]+ at [0-9.]+ s/) {
            split(substr($0, RSTART, RLENGTH), f, " ")
            if (n++ == 0) { frame0 = f[2]; time0 = f[4] }
            frame = f[2]; time = f[4]
            scale = match($0, /scale [0-9.]+/) ? substr($0, RSTART + 6, RLENGTH - 6) : "-"
        }
        END {
            rate = time > time0 ? (frame - frame0) / (time - time0) : 0
            per_frame = rate > 0 ? sprintf("%.0f", cpu_ms / (rate * span)) : "-"
            printf "%.1f %s %d %s\n", rate, (n ? scale : "-"), cpu_ms / span / 10, per_frame
        }')
    read -r rate scale cpu cpu_per_frame <<<"$figures"
}

median() {
    tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b + 0 == 0) print "-"; else printf "%.2f\n", a / b }'
}

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores"
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Each run ${seconds} s; frames and CPU counted over the last $((seconds - settle)) s."

for size in "${sizes[@]}"; do
    names=("floor" "floor at the 25 ms tick" "saver pinned to 1/64" "saver, adaptive")
    commands=("$floor" "$floor --tick 25" "env CORVANE_RENDER_SCALE=0.015625 $saver /s" "$saver /s")
    if [ -n "$old_saver" ]; then
        names+=("before: saver pinned to 1/64" "before: saver, adaptive")
        commands+=("env CORVANE_RENDER_SCALE=0.015625 $old_saver /s" "$old_saver /s")
    fi
    declare -A rates=() scales=() cpus=()
    for round in $(seq "$rounds"); do
        for i in "${!names[@]}"; do
            # shellcheck disable=SC2086 # each command is words on purpose
            measure "$size" ${commands[$i]}
            rates[$i]+=" $rate"
            scales[$i]+=" $scale"
            cpus[$i]+=" $cpu_per_frame"
        done
    done

    echo
    echo "What the window costs at $size, medians of $rounds rounds:"
    echo
    if [ -n "$old_saver" ]; then
        echo "| Program | Frames per second | Scale drawn at | CPU ms per frame | × floor | × floor at the tick | × before |"
        echo "|---|---|---|---|---|---|---|"
    else
        echo "| Program | Frames per second | Scale drawn at | CPU ms per frame | × floor | × floor at the tick |"
        echo "|---|---|---|---|---|---|"
    fi
    floor_rate=$(median <<<"${rates[0]}")
    tick_rate=$(median <<<"${rates[1]}")
    for i in "${!names[@]}"; do
        r=$(median <<<"${rates[$i]}")
        s=$(echo "${scales[$i]}" | tr ' ' '\n' | { grep -v '^-\?$' || true; } | median)
        c=$(median <<<"${cpus[$i]}")
        line="| ${names[$i]} | $r | $s | $c | $(ratio "$r" "$floor_rate") | $(ratio "$r" "$tick_rate") |"
        if [ -n "$old_saver" ]; then
            case ${names[$i]} in
                "saver pinned to 1/64") line+=" $(ratio "$r" "$(median <<<"${rates[4]}")") |" ;;
                "saver, adaptive") line+=" $(ratio "$r" "$(median <<<"${rates[5]}")") |" ;;
                *) line+=" |" ;;
            esac
        fi
        echo "$line"
    done
    unset rates scales cpus
done

echo
echo "The scene and the trivial shader, with and without samples:"
echo
echo "| Size | Program | Scale | Samples | Frames per second | Scale drawn at | CPU (one core = 100 %) | CPU ms per frame |"
echo "|---|---|---|---|---|---|---|---|"
for size in "${sizes[@]}"; do
    for program in scene "trivial shader"; do
        for pin in "" 1; do
            [ "$program" = "trivial shader" ] && [ -z "$pin" ] && continue
            for samples in 4 0; do
                binary=$saver
                [ "$program" = "trivial shader" ] && binary=$fixture
                measure "$size" env CORVANE_RENDER_SCALE="$pin" CORVANE_SAMPLES="$samples" "$binary" /s
                echo "| $size | $program | ${pin:-adaptive} | $asked | $rate | $scale | $cpu % | $cpu_per_frame |"
            done
        done
    done
done
echo
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
