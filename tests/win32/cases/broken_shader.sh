#!/usr/bin/env bash
# A shader that does not compile (corvane-broken.scr): white, and a log beside the program.
source "$(dirname "$0")/common.sh"
begin "$@"
place writable "$broken"
hand_over

start "$work/writable/corvane-broken.scr" /s
shows_white() {
    screen_shot "$shots/broken.png" || return 1
    read -r mean _ < <(picture_stats "$shots/broken.png")
    awk -v m="$mean" 'BEGIN { exit !(m > 0.98) }'
}
wait_until 60 shows_white && pass "a broken shader shows white" \
    || fail "a broken shader shows white" "mean ${mean:-none}"
xdotool key space
ended_within 10 || stop_program
if grep -qi error "$work/writable/Corvane.log" 2>/dev/null; then pass "a broken shader writes Corvane.log beside the program"
else fail "a broken shader writes Corvane.log beside the program" "$(ls "$work/writable")"; fi

finish
