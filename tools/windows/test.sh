#!/usr/bin/env bash
# Runs the cross-built Windows Corvane.scr under Wine on a virtual X server, in
# every mode, each case as a real process, then its installer (package.sh)
# unsigned and signed. Prints one line a case and a summary.
# Usage: tools/windows/test.sh [build folder, default build-windows]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${1:-$root/build-windows}")

source "$root/tools/packages.sh"
# wine brings wine, wineboot and wineserver; wine64 the 64-bit loader they start.
install_missing wine wine64 xvfb xdotool imagemagick util-linux icoutils binutils-mingw-w64-x86-64 \
    g++-mingw-w64-x86-64 wixl msitools osslsigncode openssl python3 || exit 1

CORVANE_WINDOWS_EXTRA_TARGETS=corvane-broken "$here/build.sh" "$build" || exit 1
"$root/tools/bootstrap.sh" run >/dev/null || exit 1 # the native corvane-render, to compare frames

work=$(mktemp -d)
shots="$build/wine-screenshots"
rm -rf "$shots"
mkdir -p "$shots"
cleanup() {
    [ -n "${host_pid:-}" ] && kill "$host_pid" 2>/dev/null
    as_user wineserver -k 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Wine runs as an unprivileged user, so that a folder it cannot write exists
# (root writes everywhere) and the prefix belongs to whoever runs it.
if [ "$(id -u)" -eq 0 ]; then
    user=nobody
    group=$(id -gn nobody)
else
    user=$(id -un)
    group=$(id -gn)
fi
prefix="$work/prefix" # the Wine prefix as_user runs in
mkdir -p "$work/home" "$work/prefix" "$work/writable" "$work/readonly"
for helper in host_window child_window power_message; do
    x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -static "$root/tests/win32/$helper.cpp" \
        -o "$work/$helper.exe" -luser32 -lgdi32 -lwtsapi32 || exit 1
done
for program in Corvane.scr corvane-broken.scr; do
    cp "$build/bin/$program" "$work/writable/"
    cp "$build/bin/$program" "$work/readonly/"
done
cp "$build/bin/corvane-render.exe" "$work/writable/"
if [ "$(id -u)" -eq 0 ]; then
    chown -R "$user:$group" "$work/home" "$work/prefix" "$work/writable"
    chmod 755 "$work" "$work/readonly"
else
    chmod 555 "$work/readonly"
fi

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

as_user() {
    local env=(env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$DISPLAY" WINEPREFIX="$prefix"
               WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LIBGL_ALWAYS_SOFTWARE=1)
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid="$user" --regid="$group" --clear-groups "${env[@]}" "$@"
    else
        "${env[@]}" "$@"
    fi
}

passed=0
failed=0
skipped=0
pass() { passed=$((passed + 1)); echo "PASS  $1"; }
fail() { failed=$((failed + 1)); echo "FAIL  $1${2:+: $2}"; }
skip() { skipped=$((skipped + 1)); echo "SKIP  $1${2:+: $2}"; }

echo "Starting Wine in a new prefix (about 15 s)"
as_user wineboot -i >/dev/null 2>&1
as_user wineserver -w

# --- helpers -------------------------------------------------------------------------------------

# Runs the command given after the limit every 0.2 s until it succeeds; false
# when $1 seconds pass first.
wait_until() {
    local limit=$(($1 * 5))
    shift
    for _ in $(seq "$limit"); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

# Starts a Windows program in the background; its pid in $program_pid. Each
# view prints its frame count once a second, which the waits below read.
start() {
    as_user env CORVANE_FRAME_STATS=1 wine "$@" >"$work/program.out" 2>&1 &
    program_pid=$!
}

# The last frame count the background program printed; 0 before the first.
frames_drawn() {
    local frames
    frames=$(tr -d '\r' <"$work/program.out" 2>/dev/null | sed -n 's/.*(frame \([0-9]*\) at.*/\1/p' | tail -n1)
    echo "${frames:-0}"
}

# Whether the background program has printed a frame count of at least $1.
drawn_at_least() {
    [ "$(frames_drawn)" -ge "$1" ]
}

# Waits up to $1 seconds for the background program to end; its status in
# $status, which stays empty while the program runs.
ended_within() {
    status=""
    local limit=$(($1 * 10))
    for _ in $(seq "$limit"); do
        if ! kill -0 "$program_pid" 2>/dev/null; then
            wait "$program_pid"
            status=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}

stop_program() {
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
    as_user wineserver -k 2>/dev/null
    as_user wineserver -w 2>/dev/null
}

# First visible X window whose name matches, within $2 seconds.
find_window() {
    local found=""
    for _ in $(seq $(($2 * 5))); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
        [ -n "$found" ] && break
        sleep 0.2
    done
    echo "$found"
}

# Mean and standard deviation (0..1) of a picture's grey levels, and its share of near-white pixels.
picture_stats() {
    convert "$1" -colorspace gray \( +clone -threshold 94% \) \
        -format "%[fx:u[0].mean] %[fx:u[0].standard_deviation] %[fx:u[1].mean]\n" info: | head -n1
}

# A picture of the scene: neither one flat colour (white, black, the magenta host) nor mostly white.
looks_like_scene() {
    local mean deviation white
    read -r mean deviation white < <(picture_stats "$1")
    awk -v m="$mean" -v d="$deviation" -v w="$white" 'BEGIN { exit !(d > 0.04 && m > 0.05 && m < 0.9 && w < 0.5) }'
}

# Takes screenshots into $1 (with the import arguments that follow) until one
# looks like the scene; false when $2 seconds pass first, the last shot kept.
shot_shows_scene() {
    shot_path=$1
    local limit=$2
    shift 2
    shot_arguments=("$@")
    wait_until "$limit" shot_looks_like_scene
}
shot_looks_like_scene() {
    import "${shot_arguments[@]}" "$shot_path" 2>/dev/null && looks_like_scene "$shot_path"
}

host_start() {
    coproc HOST { as_user wine "$work/host_window.exe" "$@" 2>/dev/null; }
    host_pid=$HOST_PID
    read -r -t 60 _ host_hwnd _ host_origin <&"${HOST[0]}"
}

host_ask() {
    echo "$1" >&"${HOST[1]}"
    local line=""
    read -r -t 20 line <&"${HOST[0]}"
    echo "$line"
}

host_stop() {
    # A host that has ended already leaves no pipe to write to.
    [ -n "${HOST[1]:-}" ] && echo quit >&"${HOST[1]}" 2>/dev/null
    wait "$host_pid" 2>/dev/null
    host_pid=""
}

screen_shot() {
    import -window root "$1" 2>/dev/null
}

# --- the file itself -----------------------------------------------------------------------------

# DLLs that every 64-bit Windows since Vista has.
system_dlls=" advapi32 comctl32 comdlg32 dwmapi gdi32 imm32 kernel32 msvcrt netapi32 ole32 oleaut32 opengl32 "
system_dlls+="shell32 user32 userenv uxtheme version winmm winspool.drv ws2_32 wtsapi32 "
for program in Corvane.scr corvane-render.exe; do
    others=$(x86_64-w64-mingw32-objdump -p "$build/bin/$program" | sed -n 's/^\s*DLL Name: //p' \
             | tr 'A-Z' 'a-z' | sed 's/\.dll$//' | while read -r dll; do
                 [[ "$system_dlls" == *" $dll "* ]] || echo "$dll"; done)
    [ -z "$others" ] && pass "$program imports only system DLLs" || fail "$program imports only system DLLs" "$others"
done
license="$build/bin/LICENSE.Qt.txt"
grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$license" 2>/dev/null && grep -q 'GNU GENERAL PUBLIC LICENSE' "$license" \
    && grep -q 'qtbase-opensource-src' "$license" \
    && pass "LICENSE.Qt.txt beside Corvane.scr: the LGPL-3 and GPL-3 of the Qt inside, and where its source is" \
    || fail "LICENSE.Qt.txt beside Corvane.scr holds Qt's license and names its source"
headers=$(x86_64-w64-mingw32-objdump -p "$build/bin/Corvane.scr")
[[ "$headers" == *"(Windows GUI)"* ]] \
    && pass "Corvane.scr is a GUI program" || fail "Corvane.scr is a GUI program"
resources=$(wrestool -l "$build/bin/Corvane.scr")
[[ "$resources" == *"--name='IDI_ICON1'"*"type=group_icon"* && "$resources" == *"type=version"* ]] \
    && pass "Corvane.scr carries its icon and version information" \
    || fail "Corvane.scr carries its icon and version information" "$resources"
# What an admin pushes to every machine: the lean Qt keeps it small, and this keeps it so.
size_limit=$((10 * 1000 * 1000))
for program in Corvane.scr corvane-render.exe; do
    size=$(stat -c %s "$build/bin/$program")
    echo "$program: $size bytes"
done
size=$(stat -c %s "$build/bin/Corvane.scr")
[ "$size" -le "$size_limit" ] && pass "Corvane.scr is at most 10 MB ($size bytes)" \
    || fail "Corvane.scr is at most 10 MB" "$size bytes"

# --- saver ---------------------------------------------------------------------------------------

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
    as_user wineserver -w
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

# --- asleep while no one can see -----------------------------------------------------------------

# What Windows tells the saver's windows, handed to them by power_message.exe.
tell() {
    local told
    told=$(as_user wine "$work/power_message.exe" "$1" 2>/dev/null | tr -d '\r')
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

# --- preview -------------------------------------------------------------------------------------

# First a control: a plain GDI child window from a process of its own. Where even
# that stays invisible, Wine cannot show a child of another process's window at
# all, and the picture check below would only measure Wine.
host_start 320 200
IFS=, read -r ox oy <<<"$host_origin"
as_user wine "$work/child_window.exe" "$host_hwnd" >/dev/null 2>&1 &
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

# --- configuration -------------------------------------------------------------------------------

# Opens the dialog with the given arguments, picks a texture with real keys and leaves.
# $1: folder, $2: shot name, $3...: arguments
dialog_case() {
    local folder=$1 shot=$2
    shift 2
    start "$folder/Corvane.scr" "$@"
    local dialog
    dialog=$(find_window '^Settings$' 60)
    if [ -z "$dialog" ]; then fail "${*:-no argument} opens the settings dialog"; stop_program; return 1; fi
    if shot_shows_scene "$shots/$shot.png" 30 -window "$dialog"; then pass "${*:-no argument} opens the settings dialog with its live preview ($shot.png)"
    else fail "${*:-no argument} opens the settings dialog with its live preview" "$(picture_stats "$shots/$shot.png")"; fi
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    return 0
}

leave_dialog() { # $1: keys, $2: what it is
    xdotool key --delay 100 $1
    if ended_within 15 && [ "$status" -eq 0 ]; then pass "$2 closes the dialog with status 0"
    else fail "$2 closes the dialog with status 0" "status ${status:-still running}"; stop_program; fi
}

ini_texture() { sed -n 's/^Texture=//p' "$1" 2>/dev/null | tr -d '\r'; }

if dialog_case "$work/writable" settings-no-argument; then
    leave_dialog "Down Down Escape" Escape
    [ "$(ini_texture "$work/writable/Corvane.ini")" = 2 ] && pass "the choice is kept in Corvane.ini beside the program" \
        || fail "the choice is kept in Corvane.ini beside the program" "$(cat "$work/writable/Corvane.ini" 2>&1)"
fi
if dialog_case "$work/writable" settings-c /c; then
    leave_dialog "Down Return" "OK (Return)"
    [ "$(ini_texture "$work/writable/Corvane.ini")" = 3 ] && pass "/c: a later choice replaces it" \
        || fail "/c: a later choice replaces it" "$(cat "$work/writable/Corvane.ini" 2>&1)"
fi
appdata_ini=$(find "$work/prefix/drive_c/users" -path '*/AppData/Roaming/Corvane/Corvane.ini' 2>/dev/null | head -n1)
[ -z "$appdata_ini" ] && pass "nothing goes to %APPDATA% while the program's folder is writable" \
    || fail "nothing goes to %APPDATA% while the program's folder is writable" "$appdata_ini"
if dialog_case "$work/readonly" settings-readonly /c; then
    leave_dialog "End Escape" "Escape in a read-only install"
    appdata_ini=$(find "$work/prefix/drive_c/users" -path '*/AppData/Roaming/Corvane/Corvane.ini' 2>/dev/null | head -n1)
    [ -n "$appdata_ini" ] && [ "$(ini_texture "$appdata_ini")" = 5 ] && [ ! -e "$work/readonly/Corvane.ini" ] \
        && pass "a read-only install keeps the choice in %APPDATA%\\Corvane\\Corvane.ini" \
        || fail "a read-only install keeps the choice in %APPDATA%\\Corvane\\Corvane.ini" "${appdata_ini:-none}"
fi

# The host's state once the dialog is owned and then after each way out: the
# dialog closed, a quit request (WM_QUIT), the user logging off.
host_is_given_back() {
    state=$(host_ask state)
    [[ "$state" == "enabled 1 owned 0 "* ]]
}
owned_case() { # $1: shot name, $2: the way out, $3: what it is
    host_start 300 200
    if dialog_case "$work/writable" "$1" "/c:$host_hwnd"; then
        state=$(host_ask state)
        [[ "$state" == "enabled 0 owned 1 "* ]] && pass "/c:HWND: the dialog is owned by the host, which it keeps disabled" \
            || fail "/c:HWND: the dialog is owned by the host, which it keeps disabled" "$state"
        case $2 in
            escape) leave_dialog Escape "/c:HWND, Escape" ;;
            *) host_ask "$2" >/dev/null ;;
        esac
        if wait_until 15 host_is_given_back; then pass "/c:HWND: $3 gives the host back"
        else fail "/c:HWND: $3 gives the host back" "$state"; fi
        if [ "$2" != escape ]; then
            if ended_within 15 && [ "$status" -eq 0 ]; then pass "/c:HWND: $3 ends the program with status 0"
            else fail "/c:HWND: $3 ends the program with status 0" "status ${status:-still running}"; stop_program; fi
        fi
    fi
    host_stop
}
owned_case settings-owned escape "closing the dialog"
owned_case settings-owned-quit post-quit "a quit request"
owned_case settings-owned-logoff end-session "logging off"
if dialog_case "$work/writable" settings-bad-owner /c:12345; then
    leave_dialog Escape "/c with a bad handle, Escape"
fi

# --- the same frame as on Linux ------------------------------------------------------------------

as_user wine "$work/writable/corvane-render.exe" --time 11.4 --size 320x180 --out 'Z:'"$work/writable/wine-frame.png" \
    >/dev/null 2>&1
"$root/build/bin/corvane-render" --time 11.4 --size 320x180 --out "$work/linux-frame.png"
if [ -f "$work/writable/wine-frame.png" ] && [ -f "$work/linux-frame.png" ]; then
    cp "$work/writable/wine-frame.png" "$shots/render-wine.png"
    cp "$work/linux-frame.png" "$shots/render-linux.png"
    # Pixels that differ by more than 3 levels in any channel.
    off=$(compare -metric AE -fuzz 1.2% "$work/writable/wine-frame.png" "$work/linux-frame.png" null: 2>&1)
    if [[ "$off" =~ ^[0-9]+$ ]] && [ "$off" -le $((320 * 180 / 100)) ]; then
        pass "corvane-render.exe matches the Linux frame within rounding ($off of 57600 pixels off by more than 3 levels)"
    else fail "corvane-render.exe matches the Linux frame within rounding" "$off pixels differ"; fi
else
    fail "corvane-render.exe and the Linux corvane-render write a frame"
fi

# --- a shader that does not compile --------------------------------------------------------------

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

# --- an OpenGL too old ---------------------------------------------------------------------------

# Windows' own renderer, where no GL driver is installed, offers GL 1.1 and no
# GLSL. Wine draws with the host's Mesa, which is told to report as little.
# Wine's Direct3D, which Qt asks for the adapter's name, is built on that same
# GL and cannot start on it (Windows' own keeps working there): it is told to
# do without GL.
start_old_gl() {
    as_user env MESA_GL_VERSION_OVERRIDE=1.1 MESA_GLSL_VERSION_OVERRIDE=100 WINE_D3D_CONFIG=renderer=no3d \
        CORVANE_FRAME_STATS=1 \
        wine "$@" >"$work/program.out" 2>&1 &
    program_pid=$!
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
as_user wineserver -w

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

# --- the installer --------------------------------------------------------------------------------

# The packages of tools/windows/package.sh in a fresh prefix each, once unsigned
# and once signed by a certificate authority made here: a silent install, the
# installed saver and settings, an upgrade, the same version again, an older
# one refused, and an uninstall that leaves nothing it installed.
version=$("$root/tools/version.sh")
IFS=. read -r major minor patch <<<"$version"
higher="$major.$minor.$((patch + 1))"
lower="0.0.1"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# A build folder of its own for each package: the higher version carries a
# program that differs from the current one (another link time stamp), so the
# upgrade shows which file is installed.
package_build() { # $1: folder, $2: time stamp for the program or empty
    mkdir -p "$1/bin"
    cp "$build/bin/Corvane.scr" "$build/bin/LICENSE.Qt.txt" "$1/bin/"
    if [ -n "$2" ]; then
        local header
        header=$(od -An -tu4 -j 60 -N 4 "$1/bin/Corvane.scr" | tr -d ' ')
        printf "$(printf '\\%03o' $(($2 & 255)) $(($2 >> 8 & 255)) $(($2 >> 16 & 255)) $(($2 >> 24 & 255)))" \
            | dd of="$1/bin/Corvane.scr" bs=1 seek=$((header + 8)) conv=notrunc status=none
    fi
}

# The program a package holds.
packaged_program() { # $1: package, $2: folder to extract into
    mkdir -p "$2"
    msiextract -C "$2" "$1" >/dev/null && find "$2" -name Corvane.scr | head -n1
}

msiexec_run() { # msiexec's arguments, the package last but one before the log; its status in $status
    status=0
    as_user wine msiexec "$@" >/dev/null 2>&1 || status=$?
    as_user wineserver -w
}
windows_path() { local p="Z:$1"; echo "${p//\//\\}"; }

# "code version" of every uninstall entry named Corvane, in the 64-bit view.
corvane_entries() {
    local key name
    as_user wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | grep -i '\\Uninstall\\' | while read -r key; do
        name=$(as_user wine reg query "$key" /v DisplayName </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
        [ "$name" = Corvane ] || continue
        echo "${key##*\\} $(as_user wine reg query "$key" /v DisplayVersion </dev/null 2>/dev/null | tr -d '\r' \
            | sed -n 's/.*REG_SZ *//p')"
    done
}
entry_value() { # $1: key, $2: value name
    as_user wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

installer_cases() { # $1: signed or unsigned
    local kind=$1 packages="$work/packages-$1" system32 syswow64 entries code key
    package_build "$packages/current" ""
    package_build "$packages/higher" 1234567890
    package_build "$packages/lower" ""
    # Signed only when asked here, whatever the caller's environment says.
    local signing=(-u CORVANE_SIGN_CERT -u CORVANE_SIGN_KEY -u CORVANE_SIGN_TIMESTAMP)
    if [ "$kind" = signed ]; then
        signing+=(CORVANE_SIGN_CERT="$work/ca/signer.pem" CORVANE_SIGN_KEY="$work/ca/signer.key")
    fi
    local current_msi higher_msi lower_msi
    current_msi=$(env "${signing[@]}" "$root/tools/windows/package.sh" "$packages/current" | sed -n 's/^Package: //p')
    higher_msi=$(env "${signing[@]}" "$root/tools/windows/package.sh" --version "$higher" "$packages/higher" \
                 | sed -n 's/^Package: //p')
    lower_msi=$(env "${signing[@]}" "$root/tools/windows/package.sh" --version "$lower" "$packages/lower" \
                | sed -n 's/^Package: //p')
    if [ -z "$current_msi" ] || [ -z "$higher_msi" ] || [ -z "$lower_msi" ]; then
        fail "$kind: package.sh makes the packages $version, $higher and $lower"
        return
    fi
    if [ "$kind" = signed ]; then
        local verified=1 file
        for file in "$current_msi" "$(packaged_program "$current_msi" "$packages/current/extracted")"; do
            osslsigncode verify -CAfile "$work/ca/ca.pem" -in "$file" >/dev/null 2>&1 || verified=0
        done
        [ "$verified" = 1 ] && pass "signed: the package and the program in it verify against the signing CA" \
            || fail "signed: the package and the program in it verify against the signing CA"
    fi
    chmod -R a+r "$packages"

    # A fresh prefix for the installer.
    as_user wineserver -k 2>/dev/null
    as_user wineserver -w 2>/dev/null
    prefix="$work/prefix-$kind"
    mkdir -p "$prefix"
    [ "$(id -u)" -eq 0 ] && chown "$user:$group" "$prefix"
    echo "Starting Wine in a new prefix for the $kind installer"
    as_user wineboot -i >/dev/null 2>&1
    as_user wineserver -w
    system32="$prefix/drive_c/windows/system32"
    syswow64="$prefix/drive_c/windows/syswow64"
    local folder="$prefix/drive_c/Program Files/Corvane"

    msiexec_run /i "$(windows_path "$current_msi")" /qn /l*v "$(windows_path "$work/home/msi-install-$kind.log")"
    [ "$status" -eq 0 ] && pass "$kind: msiexec /i /qn installs $version with status 0" \
        || fail "$kind: msiexec /i /qn installs $version with status 0" "status $status"
    cmp -s "$system32/Corvane.scr" "$(packaged_program "$current_msi" "$packages/current/extracted")" \
        && [ ! -e "$syswow64/Corvane.scr" ] \
        && pass "$kind: Corvane.scr is in the 64-bit system folder, not the 32-bit one" \
        || fail "$kind: Corvane.scr is in the 64-bit system folder, not the 32-bit one" "$(ls "$system32"/Corvane* "$syswow64"/Corvane* 2>&1)"
    cmp -s "$folder/LICENSE.txt" "$root/LICENSE" && cmp -s "$folder/LICENSE.Qt.txt" "$build/bin/LICENSE.Qt.txt" \
        && pass "$kind: the license texts are in Program Files\\Corvane" \
        || fail "$kind: the license texts are in Program Files\\Corvane" "$(ls "$folder" 2>&1)"

    entries=$(corvane_entries)
    code=${entries%% *}
    key="$uninstall_key\\$code"
    local name publisher help modify repair
    publisher=$(entry_value "$key" Publisher)
    help=$(entry_value "$key" HelpLink)
    modify=$(entry_value "$key" NoModify)
    repair=$(entry_value "$key" NoRepair)
    if [ "$entries" = "$code $version" ] && [ "$publisher" = "Corvane developers" ] \
            && [[ "$help" == https://corvane.example/* ]] && [ "$modify" = 0x1 ] && [ "$repair" = 0x1 ]; then
        pass "$kind: one uninstall entry: Corvane $version by $publisher, help $help, no modify or repair"
    else
        fail "$kind: one uninstall entry with name, version, publisher, help link, no modify or repair" \
            "${entries:-none}; $publisher; $help; $modify; $repair"
    fi
    # Not in the 32-bit view (Wow6432Node), which the prefix has.
    local view32='HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion'
    if as_user wine reg query "$view32" >/dev/null 2>&1 \
            && ! as_user wine reg query "$view32\Uninstall\$code" >/dev/null 2>&1; then
        pass "$kind: the entry is in the 64-bit registry view, not the 32-bit one"
    else fail "$kind: the entry is in the 64-bit registry view, not the 32-bit one"; fi
    # Windows Installer keeps the product's icon for the entry.
    local icon
    icon=$(grep -a -o '"ProductIcon"="[^"]*"' "$prefix/system.reg" | sed 's/.*="C:\\\\\(.*\)"/\1/; s/\\\\/\//g')
    [ -n "$icon" ] && cmp -s "$prefix/drive_c/$icon" "$root/resources/Corvane.ico" \
        && pass "$kind: the entry's icon is Corvane's" || fail "$kind: the entry's icon is Corvane's" "${icon:-none}"

    # The installed program, as the Screen Saver settings start it.
    start 'C:\windows\system32\Corvane.scr' /s
    if shot_shows_scene "$shots/installed-saver-$kind.png" 90 -window root; then
        pass "$kind: the installed Corvane.scr /s shows the river"
    else fail "$kind: the installed Corvane.scr /s shows the river" "$(picture_stats "$shots/installed-saver-$kind.png")"; fi
    xdotool key space
    if ended_within 10 && [ "$status" -eq 0 ]; then pass "$kind: a key ends the installed saver with status 0"
    else fail "$kind: a key ends the installed saver with status 0" "status ${status:-still running}"; stop_program; fi
    as_user wineserver -w

    # A user may not write the system folder: the choice goes to %APPDATA%.
    chmod a-w "$system32"
    start 'C:\windows\system32\Corvane.scr' /c
    local dialog ini
    dialog=$(find_window '^Settings$' 60)
    if [ -n "$dialog" ]; then
        xdotool windowfocus --sync "$dialog" 2>/dev/null
        leave_dialog "End Return" "$kind: the installed /c, OK"
    else fail "$kind: the installed Corvane.scr /c opens the settings dialog"; stop_program; fi
    chmod u+w "$system32"
    ini=$(find "$prefix/drive_c/users" -path '*/AppData/Roaming/Corvane/Corvane.ini' 2>/dev/null | head -n1)
    [ -n "$ini" ] && [ "$(ini_texture "$ini")" = 5 ] && [ ! -e "$system32/Corvane.ini" ] \
        && pass "$kind: the installed /c keeps the choice in %APPDATA%\\Corvane\\Corvane.ini" \
        || fail "$kind: the installed /c keeps the choice in %APPDATA%\\Corvane\\Corvane.ini" "${ini:-none}"

    # A higher version replaces it in place; the same version again changes nothing.
    local higher_program
    higher_program=$(packaged_program "$higher_msi" "$packages/higher/extracted")
    for attempt in upgrade again; do
        msiexec_run /i "$(windows_path "$higher_msi")" /qn /l*v "$(windows_path "$work/home/msi-$attempt-$kind.log")"
        entries=$(corvane_entries)
        if [ "$status" -eq 0 ] && [ "$(echo "$entries" | wc -l)" = 1 ] && [ "${entries##* }" = "$higher" ] \
                && cmp -s "$system32/Corvane.scr" "$higher_program"; then
            [ "$attempt" = upgrade ] && pass "$kind: $higher over $version: one entry, $higher, and the new Corvane.scr" \
                || pass "$kind: $higher again: status 0, still one entry and the same file"
        else
            fail "$kind: $higher ($attempt) leaves one entry of $higher and its Corvane.scr" \
                "status $status; entries: $(echo $entries)"
        fi
    done

    # An older one is refused (1603, which Wine cuts to 8 bits) and changes nothing.
    msiexec_run /i "$(windows_path "$lower_msi")" /qn /l*v "$(windows_path "$work/home/msi-downgrade-$kind.log")"
    entries=$(corvane_entries)
    if [ "$status" -eq $((1603 & 255)) ] && [ "$entries" = "${entries%% *} $higher" ] \
            && cmp -s "$system32/Corvane.scr" "$higher_program"; then
        pass "$kind: $lower over $higher is refused (1603) and $higher stays"
    else fail "$kind: $lower over $higher is refused (1603) and $higher stays" "status $status; entries: $(echo $entries)"; fi

    # Uninstall: nothing it installed is left; the user's settings stay.
    msiexec_run /x "$(windows_path "$higher_msi")" /qn /l*v "$(windows_path "$work/home/msi-uninstall-$kind.log")"
    as_user wineserver -k 2>/dev/null
    as_user wineserver -w 2>/dev/null
    local left
    left=$(find "$prefix" -iname '*corvane*' ! -path '*/AppData/Roaming/Corvane*' 2>/dev/null
           grep -l -i corvane "$prefix"/*.reg 2>/dev/null
           find "$prefix/drive_c/windows/Installer" -mindepth 1 2>/dev/null)
    if [ "$status" -eq 0 ] && [ -z "$left" ] && [ -z "$(corvane_entries)" ]; then
        pass "$kind: msiexec /x removes every file, folder, entry and registry value it installed"
    else fail "$kind: msiexec /x removes everything it installed" "status $status; left: $(echo $left)"; fi
    [ -n "$ini" ] && [ "$(ini_texture "$ini")" = 5 ] && pass "$kind: the user's settings stay after uninstall" \
        || fail "$kind: the user's settings stay after uninstall" "${ini:-none}"
}

# A throw-away certificate authority and a code-signing certificate it issued.
mkdir -p "$work/ca"
(cd "$work/ca" && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
        -subj "/CN=Corvane test CA" -addext basicConstraints=critical,CA:TRUE \
        -addext keyUsage=critical,keyCertSign,cRLSign \
    && openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Corvane test signer" \
    && printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext \
    && openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out signer.pem -days 2 \
        -extfile signer.ext) >/dev/null 2>&1 || fail "a certificate authority for the signed package"
installer_cases unsigned
installer_cases signed

echo
echo "Screenshots: $shots"
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
