#!/usr/bin/env bash
# Every mode on an OpenGL too old for the scene.
# Windows' own renderer, where no GL driver is installed, offers GL 1.1 and no
# GLSL. Wine draws with the host's Mesa, which is told to report as little.
# Wine's Direct3D, which Qt asks for the adapter's name, is built on that same
# GL and cannot start on it (Windows' own keeps working there): it is told to
# do without GL.
source "$(dirname "$0")/common.sh"
begin "$@"
place writable "$corvane"
place . "$host"
hand_over

start_old_gl() {
    start MESA_GL_VERSION_OVERRIDE=1.1 MESA_GLSL_VERSION_OVERRIDE=100 WINE_D3D_CONFIG=renderer=no3d "$@"
}
old_gl_log="$work/writable/Corvane.log"
# One line saying what the driver offers and what is needed.
says_too_old() {
    [ "$(tr -d '\r' <"$1" 2>/dev/null | grep -c .)" -eq 1 ] \
        && grep -q 'OpenGL 1\.1' "$1" && grep -q 'needs shader programs, GLSL 1\.10' "$1"
}
shows_black() {
    screen_shot "$shots/old-gl-saver.png" || return 1
    read -r mean deviation _ < <(picture_stats "$shots/old-gl-saver.png")
    awk -v m="$mean" -v d="$deviation" 'BEGIN { exit !(m == 0 && d == 0) }'
}

rm -f "$old_gl_log"
start_old_gl "$work/writable/Corvane.scr" /s
if wait_until 60 drawn_at_least 3 && wait_until 30 shows_black; then pass "GL 1.1: /s shows black, drawing frames"
else fail "GL 1.1: /s shows black, drawing frames" "$(frames_drawn) frames, $(picture_stats "$shots/old-gl-saver.png")"; fi
if says_too_old "$old_gl_log"; then pass "GL 1.1: /s writes one line to Corvane.log"
else fail "GL 1.1: /s writes one line to Corvane.log" "$(head -c 300 "$old_gl_log" 2>/dev/null)"; fi
xdotool key space
if ended_within 10 && [ "$status" -eq 0 ]; then pass "GL 1.1: /s ends with status 0 on a key"
else fail "GL 1.1: /s ends with status 0 on a key" "status ${status:-still running}"; stop_program; fi
"$wine" wineserver -w

rm -f "$old_gl_log"
host_start 320 200
start_old_gl "$work/writable/Corvane.scr" /p "$host_hwnd"
if ended_within 30 && [ "$status" -eq 1 ]; then pass "GL 1.1: /p ends with status 1"
else fail "GL 1.1: /p ends with status 1" "status ${status:-still running}"; stop_program; fi
if says_too_old "$work/program.out"; then pass "GL 1.1: /p says why in one line"
else fail "GL 1.1: /p says why in one line" "$(head -c 300 "$work/program.out")"; fi
if says_too_old "$old_gl_log"; then pass "GL 1.1: /p writes one line to Corvane.log"
else fail "GL 1.1: /p writes one line to Corvane.log"; fi
host_stop

rm -f "$old_gl_log"
start_old_gl "$work/writable/Corvane.scr" /c
dialog=$(find_window '^Settings$' 60)
if [ -n "$dialog" ] && kill -0 "$program_pid" 2>/dev/null; then
    import -window "$dialog" "$shots/old-gl-settings.png" 2>/dev/null
    pass "GL 1.1: /c opens the dialog without its preview (old-gl-settings.png)"
else fail "GL 1.1: /c opens the dialog without its preview"; fi
if says_too_old "$old_gl_log"; then pass "GL 1.1: /c writes one line to Corvane.log"
else fail "GL 1.1: /c writes one line to Corvane.log"; fi
[ -n "$dialog" ] && xdotool windowfocus --sync "$dialog" key Escape 2>/dev/null
if ended_within 15 && [ "$status" -eq 0 ]; then pass "GL 1.1: /c ends with status 0 on Escape"
else fail "GL 1.1: /c ends with status 0 on Escape" "status ${status:-still running}"; stop_program; fi

finish
