#!/usr/bin/env bash
# The saver asleep while no one can see it: what Windows tells its windows
# when the displays go off or dim and the session locks, handed to them by
# power_message.exe (Wine sends none of it).
source "$(dirname "$0")/common.sh"
begin "$@"
place writable "$corvane"
place . "$power"
hand_over

tell() {
    local told
    told=$("$wine" "$work/power_message.exe" "$1" 2>/dev/null | tr -d '\r')
    [ "${told:-0}" -ge 1 ]
}
# The frame count holds still for three seconds (it is printed once a second).
frames_hold() {
    local before
    before=$(frames_drawn)
    sleep 3
    [ "$(frames_drawn)" = "$before" ]
}
# Told $1, the saver stops drawing; told $2, it draws again within a few seconds.
sleep_case() {
    local asleep=$1 awake=$2 held
    if ! tell "$asleep"; then fail "/s told '$asleep'" "no saver window found"; return; fi
    if wait_until 20 frames_hold; then pass "/s draws nothing while told '$asleep'"
    else fail "/s draws nothing while told '$asleep'" "$(frames_drawn) frames and counting"; fi
    held=$(frames_drawn)
    tell "$awake"
    if wait_until 10 drawn_at_least $((held + 2)); then pass "/s draws again when told '$awake'"
    else fail "/s draws again when told '$awake'" "$(frames_drawn) frames, $held when asleep"; fi
}

start "$work/writable/Corvane.scr" /s
if wait_until 60 drawn_at_least 3; then
    sleep_case off on
    sleep_case lock unlock
    # Dimmed displays are still seen.
    tell dimmed
    dimmed_from=$(frames_drawn)
    if wait_until 10 drawn_at_least $((dimmed_from + 2)); then pass "/s draws on while the displays are dimmed"
    else fail "/s draws on while the displays are dimmed" "$(frames_drawn) frames"; fi
    # The key that wakes the displays ends the saver.
    tell off
    wait_until 20 frames_hold
    xdotool key space
    if ended_within 10 && [ "$status" -eq 0 ]; then pass "/s ends with status 0 on a key while the displays are off"
    else fail "/s ends with status 0 on a key while the displays are off" "status ${status:-still running}"; fi
else
    fail "/s draws frames before the displays go off" "$(frames_drawn) frames"
fi
stop_program

finish
