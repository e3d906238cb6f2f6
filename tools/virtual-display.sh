# shellcheck shell=bash
# Sourced: virtual_display WORK [SCREEN] starts Xvfb on a free display when
# there is none (a headless machine), with Mesa's software OpenGL, and exports
# DISPLAY. Its pid is left in $xvfb for the caller's trap.
virtual_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    export LIBGL_ALWAYS_SOFTWARE=1
    Xvfb -displayfd 3 -screen 0 "${2:-1280x1024x24}" -nolisten tcp -noreset 3>"$1/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$1/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$1/display")"
}
