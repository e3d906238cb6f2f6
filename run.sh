#!/usr/bin/env bash
# Builds Corvane and starts it with the given arguments (/s, /p HANDLE, /c, ...).
# Without a display it runs on a virtual X server for a few seconds and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")"
tools/bootstrap.sh run

program="$PWD/build/bin/Corvane.scr"
if [ -n "${DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

work=$(mktemp -d)
trap 'kill "${corvane:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

"$program" "$@" &
corvane=$!
sleep "${CORVANE_SHOT_DELAY:-6}"
import -window root "$PWD/build/screenshot.png"
echo "No display: ran on a virtual screen; screenshot saved to $PWD/build/screenshot.png"
