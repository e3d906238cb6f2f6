#!/usr/bin/env bash
# The preview (/p HWND) inside a stand-in for the settings page's window, and
# handles that name no window.
source "$(dirname "$0")/common.sh"
begin "$@"
place writable "$corvane"
place . "$host" "$child"
hand_over

# First a control: a plain GDI child window from a process of its own. Where even
# that stays invisible, Wine cannot show a child of another process's window at
# all, and the picture check below would only measure Wine.
host_start 320 200
IFS=, read -r ox oy <<<"$host_origin"
"$wine" "$work/child_window.exe" "$host_hwnd" >/dev/null 2>&1 &
control_pid=$!
# The child paints itself green; wait for that, or for a while where it never shows.
control_is_green() {
    import -window root -crop "320x200+$ox+$oy" +repage "$shots/control-child.png" 2>/dev/null || return 1
    local red green
    read -r red green < <(convert "$shots/control-child.png" -format "%[fx:mean.r] %[fx:mean.g]" info:)
    awk -v r="$red" -v g="$green" 'BEGIN { exit !(g > 0.7 && r < 0.1) }'
}
if wait_until 20 control_is_green; then foreign_children_show=1; else foreign_children_show=0; fi
host_ask destroy >/dev/null
for _ in $(seq 50); do kill -0 "$control_pid" 2>/dev/null || break; sleep 0.2; done
kill "$control_pid" 2>/dev/null
wait "$control_pid" 2>/dev/null
host_stop

host_start 320 200
IFS=, read -r ox oy <<<"$host_origin"
start "$work/writable/Corvane.scr" /p "$host_hwnd"
host_has_child() {
    state=$(host_ask state)
    [[ "$state" == *"children 1 child 320x200 at 0,0"* ]]
}
if wait_until 60 host_has_child; then pass "/p becomes the host's child and fills its client area"
else fail "/p becomes the host's child and fills its client area" "$state"; fi
if wait_until 60 drawn_at_least 20; then pass "/p keeps drawing frames in the host's child window ($(frames_drawn) frames)"
else fail "/p keeps drawing frames in the host's child window" "$(frames_drawn) frames"; fi
# Where foreign children stay invisible, the frames above are all there is to wait for.
preview_limit=$((foreign_children_show ? 30 : 1))
if shot_shows_scene "$shots/preview.png" "$preview_limit" -window root -crop "320x200+$ox+$oy" +repage; then
    pass "/p shows the scene in the host"
elif [ "$foreign_children_show" = 0 ]; then
    skip "/p shows the scene in the host" "this Wine shows no child window of another process (control-child.png stayed the host's colour too)"
else fail "/p shows the scene in the host" "$(picture_stats "$shots/preview.png")"; fi
host_ask "resize 400 260" >/dev/null
after=$(($(frames_drawn) + 2))
if wait_until 20 drawn_at_least "$after" && kill -0 "$program_pid" 2>/dev/null; then
    pass "/p keeps running when the host is resized"
else fail "/p keeps running when the host is resized" "$(frames_drawn) frames"; fi
host_ask destroy >/dev/null
if ended_within 10 && [ "$status" -eq 0 ]; then pass "/p ends with status 0 once the host is destroyed"
else fail "/p ends with status 0 once the host is destroyed" "status ${status:-still running}"; stop_program; fi
host_stop

host_start 100 100
closed=$host_hwnd
host_ask destroy >/dev/null
host_stop
for handle in 0 window "$closed"; do
    start "$work/writable/Corvane.scr" /p "$handle"
    if ended_within 30 && [ "$status" -eq 0 ]; then pass "/p $handle ends by itself with status 0"
    else fail "/p $handle ends by itself with status 0" "status ${status:-still running}"; stop_program; fi
done

finish
