# shellcheck shell=sh
# Sourced by the as-installed checks. Runs the check on a virtual X server of
# its own, with a home, a runtime folder and settings in the test's scratch folder.
set -eu
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 640x360x24 -nolisten tcp" sh "$0" "$@"
fi
work=$(mktemp -d "${AUTOPKGTEST_TMP:-/tmp}/corvane.XXXXXX")
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" LIBGL_ALWAYS_SOFTWARE=1
mkdir -m 700 "$XDG_RUNTIME_DIR"

# wait_for_river WHAT: a screenshot a second until the screen holds a
# landscape's thousands of colours, not one black or one flat colour (2 min at most).
wait_for_river() {
    for second in $(seq 120); do
        sleep 1
        xwd -root -silent >"$work/screen.xwd"
        colours=$(convert "xwd:$work/screen.xwd" -format %k info:)
        if [ "$colours" -gt 500 ]; then
            echo "$1: the river on screen after about $second s ($colours colours)"
            return 0
        fi
    done
    echo "$1 showed no river in 2 minutes ($colours colours)" >&2
    return 1
}

# ends_with_zero PID WHAT: waits up to 30 s for the process to end; fails unless with status 0.
ends_with_zero() {
    for tenth in $(seq 300); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$1" 2>/dev/null; then
        echo "$2 did not end the program" >&2
        kill -KILL "$1"
        return 1
    fi
    status=0
    wait "$1" || status=$?
    echo "$2 ended it with status $status"
    [ "$status" -eq 0 ]
}
