#!/usr/bin/env bash
# corvane-render.exe under Wine draws the frame the Linux corvane-render draws.
source "$(dirname "$0")/common.sh"
begin "$@"
place writable "$render"
hand_over

"$wine" "$work/writable/corvane-render.exe" --time 11.4 --size 320x180 --out 'Z:'"$work/writable/wine-frame.png" \
    >/dev/null 2>&1
"$native_render" --time 11.4 --size 320x180 --out "$work/linux-frame.png"
if [ -f "$work/writable/wine-frame.png" ] && [ -f "$work/linux-frame.png" ]; then
    cp "$work/writable/wine-frame.png" "$shots/render-wine.png"
    cp "$work/linux-frame.png" "$shots/render-linux.png"
    # Pixels that differ by more than 3 levels in any channel.
    off=$(compare -metric AE -fuzz 1.2% "$work/writable/wine-frame.png" "$work/linux-frame.png" null: 2>&1)
    if [[ "$off" =~ ^[0-9]+$ ]] && [ "$off" -le $((320 * 180 / 100)) ]; then
        pass "corvane-render.exe matches the Linux frame within rounding ($off of 57600 pixels off by more than 3 levels)"
    else fail "corvane-render.exe matches the Linux frame within rounding" "$off pixels differ"; fi
else
    fail "corvane-render.exe and the Linux corvane-render write a frame" \
        "the Linux one is $native_render (tools/bootstrap.sh run builds it)"
fi

finish
