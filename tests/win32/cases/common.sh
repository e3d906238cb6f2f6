# shellcheck shell=bash
# What every group of Windows cases shares: its arguments, its folders, the
# programs started under Wine, the waits, the screenshots and PASS/FAIL lines.
# A group sources this, calls begin "$@", runs its cases and ends with finish.
# Arguments (tests/CMakeLists.txt gives them all to every group):
#   --wine=wine.sh  --corvane=Corvane.scr  --broken=corvane-broken.scr
#   --render=corvane-render.exe  --host=host_window.exe  --child=child_window.exe
#   --power=power_message.exe  --native-render=the Linux corvane-render
#   --source=the source tree  --shots=the screenshots' folder
# and after them the group's own.

set -uo pipefail

begin() {
    wine="" corvane="" broken="" render="" host="" child="" power="" native_render="" source="" shots=""
    while [ $# -gt 0 ]; do
        case $1 in
            --wine=*) wine=${1#*=} ;;
            --corvane=*) corvane=${1#*=} ;;
            --broken=*) broken=${1#*=} ;;
            --render=*) render=${1#*=} ;;
            --host=*) host=${1#*=} ;;
            --child=*) child=${1#*=} ;;
            --power=*) power=${1#*=} ;;
            --native-render=*) native_render=${1#*=} ;;
            --source=*) source=${1#*=} ;;
            --shots=*) shots=${1#*=} ;;
            --*) echo "unknown argument $1" >&2; exit 2 ;;
            *) break ;;
        esac
        shift
    done
    group_arguments=("$@")
    local name
    for name in wine corvane source shots; do
        [ -n "${!name}" ] || { echo "no --$name given" >&2; exit 2; }
    done

    # The user, prefix and display the emulator runs Wine with; it explains itself when there are none.
    if [ -z "${CORVANE_WINE_ENV:-}" ] || [ ! -r "$CORVANE_WINE_ENV" ]; then
        "$wine" wineserver -w
        exit 2
    fi
    # shellcheck source=/dev/null
    source "$CORVANE_WINE_ENV"
    prefix=$wine_prefix
    export DISPLAY=$wine_display
    unset CORVANE_WINE_PREFIX

    mkdir -p "$shots"
    work=$(mktemp -d)
    mkdir -p "$work/writable" "$work/readonly"
    trap finish_group EXIT
    trap 'exit 143' TERM INT HUP
    passed=0
    failed=0
    skipped=0
}

# Copies programs into one of the folders the cases run them from: writable
# (the Wine user's) or readonly (no one's to write); "." for the group's folder.
place() { # $1: folder, $2...: programs
    local folder=$work/$1
    shift
    cp "$@" "$folder/" || exit 1
}

# Gives the folders to the Wine user once the programs are in.
hand_over() {
    if [ "$(id -u)" -eq 0 ]; then
        chown -R "$wine_user:$wine_group" "$work/writable"
        chmod 755 "$work" "$work/readonly"
    else
        chmod 555 "$work/readonly"
    fi
}

finish_group() {
    local status=$?
    trap - EXIT
    [ -n "${host_pid:-}" ] && kill "$host_pid" 2>/dev/null
    [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null
    "$wine" wineserver -k 2>/dev/null
    "$wine" wineserver -w 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
    exit "$status"
}

# Prints the group's summary; fails where a case failed, or where none ran.
finish() {
    echo "$passed passed, $failed failed, $skipped skipped (screenshots: $shots)"
    [ "$failed" -eq 0 ] && [ $((passed + skipped)) -gt 0 ]
    exit
}

pass() { passed=$((passed + 1)); echo "PASS  $1"; }
fail() { failed=$((failed + 1)); echo "FAIL  $1${2:+: $2}"; }
skip() { skipped=$((skipped + 1)); echo "SKIP  $1${2:+: $2}"; }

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

# Starts a Windows program in the background (wine.sh's NAME=value first for
# its environment); its pid in $program_pid. Each view prints its frame count
# once a second, which the waits below read.
start() {
    "$wine" CORVANE_FRAME_STATS=1 "$@" >"$work/program.out" 2>&1 &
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
    "$wine" wineserver -k 2>/dev/null
    "$wine" wineserver -w 2>/dev/null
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

screen_shot() {
    import -window root "$1" 2>/dev/null
}

# The stand-in settings page (host_window.exe, placed in the group's folder):
# its handle in $host_hwnd and its client area's corner in $host_origin.
host_start() {
    coproc HOST { "$wine" "$work/host_window.exe" "$@" 2>/dev/null; }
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

# Opens the settings dialog with the given arguments and checks its live
# preview; the dialog's window in $dialog, focused for keys.
# $1: folder, $2: shot name, $3...: arguments
dialog_case() {
    local folder=$1 shot=$2
    shift 2
    start "$folder/Corvane.scr" "$@"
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

# The texture a Corvane.ini holds.
ini_texture() { sed -n 's/^Texture=//p' "$1" 2>/dev/null | tr -d '\r'; }
