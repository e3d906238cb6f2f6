#!/usr/bin/env bash
# The Windows programs as files: what they import, their license, subsystem,
# resources and size.
source "$(dirname "$0")/common.sh"
begin "$@"

# DLLs that every 64-bit Windows since Vista has.
system_dlls=" advapi32 comctl32 comdlg32 dwmapi gdi32 imm32 kernel32 msvcrt netapi32 ole32 oleaut32 opengl32 "
system_dlls+="shell32 user32 userenv uxtheme version winmm winspool.drv ws2_32 wtsapi32 "
for program in "$corvane" "$render"; do
    name=$(basename "$program")
    others=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' \
             | tr 'A-Z' 'a-z' | sed 's/\.dll$//' | while read -r dll; do
                 [[ "$system_dlls" == *" $dll "* ]] || echo "$dll"; done)
    [ -z "$others" ] && pass "$name imports only system DLLs" || fail "$name imports only system DLLs" "$others"
done
license="$(dirname "$corvane")/LICENSE.Qt.txt"
grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$license" 2>/dev/null && grep -q 'GNU GENERAL PUBLIC LICENSE' "$license" \
    && grep -q 'qtbase-opensource-src' "$license" \
    && pass "LICENSE.Qt.txt beside Corvane.scr: the LGPL-3 and GPL-3 of the Qt inside, and where its source is" \
    || fail "LICENSE.Qt.txt beside Corvane.scr holds Qt's license and names its source"
headers=$(x86_64-w64-mingw32-objdump -p "$corvane")
[[ "$headers" == *"(Windows GUI)"* ]] \
    && pass "Corvane.scr is a GUI program" || fail "Corvane.scr is a GUI program"
resources=$(wrestool -l "$corvane")
[[ "$resources" == *"--name='IDI_ICON1'"*"type=group_icon"* && "$resources" == *"type=version"* ]] \
    && pass "Corvane.scr carries its icon and version information" \
    || fail "Corvane.scr carries its icon and version information" "$resources"
# What an admin pushes to every machine: the lean Qt keeps it small, and this keeps it so.
size_limit=$((10 * 1000 * 1000))
for program in "$corvane" "$render"; do
    echo "$(basename "$program"): $(stat -c %s "$program") bytes"
done
size=$(stat -c %s "$corvane")
[ "$size" -le "$size_limit" ] && pass "Corvane.scr is at most 10 MB ($size bytes)" \
    || fail "Corvane.scr is at most 10 MB" "$size bytes"

finish
