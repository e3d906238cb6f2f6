#!/usr/bin/env bash
# The settings dialog (/c, none, /c:HWND): its live preview, real keys, where
# the choice is kept (beside the program, or %APPDATA% in a read-only
# install), and a host window given back on every way out.
source "$(dirname "$0")/common.sh"
begin "$@"
place writable "$corvane"
place readonly "$corvane"
place . "$host"
hand_over
# The prefix is the whole run's: what %APPDATA% holds is this group's alone.
rm -rf "$prefix"/drive_c/users/*/AppData/Roaming/Corvane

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
appdata_ini=$(find "$prefix/drive_c/users" -path '*/AppData/Roaming/Corvane/Corvane.ini' 2>/dev/null | head -n1)
[ -z "$appdata_ini" ] && pass "nothing goes to %APPDATA% while the program's folder is writable" \
    || fail "nothing goes to %APPDATA% while the program's folder is writable" "$appdata_ini"
if dialog_case "$work/readonly" settings-readonly /c; then
    leave_dialog "End Escape" "Escape in a read-only install"
    appdata_ini=$(find "$prefix/drive_c/users" -path '*/AppData/Roaming/Corvane/Corvane.ini' 2>/dev/null | head -n1)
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

finish
