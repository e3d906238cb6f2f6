#!/usr/bin/env bash
# The saver (/s) full screen, and the inputs that end it.
source "$(dirname "$0")/common.sh"
begin "$@"
place writable "$corvane"
hand_over

saver_case() {
    local name=$1 input=$2
    start "$work/writable/Corvane.scr" /s
    # A few frames drawn: the window is up and takes input.
    if ! wait_until 60 drawn_at_least 3; then
        fail "/s draws frames before the $name" "$(frames_drawn) frames"
    fi
    if [ "$name" = key ]; then
        if shot_shows_scene "$shots/saver.png" 30 -window root; then pass "/s shows the scene full screen"
        else fail "/s shows the scene full screen" "$(picture_stats "$shots/saver.png")"; fi
    fi
    eval "$input"
    if ended_within 10 && [ "$status" -eq 0 ]; then pass "/s ends with status 0 on $name"
    else fail "/s ends with status 0 on $name" "status ${status:-still running}"; stop_program; fi
    "$wine" wineserver -w
}

xdotool mousemove 600 500
saver_case key "xdotool key space"
saver_case click "xdotool click 1"
moves() { for i in $(seq "$1"); do xdotool mousemove $((100 + 7 * i)) $((100 + 5 * i)); sleep 0.15; done; }
# Alive after 11 moves: it still draws frames after them.
survives_moves() {
    moves 11
    local after
    after=$(($(frames_drawn) + 2))
    if wait_until 20 drawn_at_least "$after" && kill -0 "$program_pid" 2>/dev/null; then
        pass "/s survives 11 mouse moves"
    else fail "/s survives 11 mouse moves" "$(frames_drawn) frames"; fi
    moves 1
}
saver_case "the 12th mouse move" survives_moves

finish
