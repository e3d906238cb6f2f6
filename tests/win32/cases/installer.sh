#!/usr/bin/env bash
# The packages of tools/windows/package.sh in a fresh prefix, unsigned or
# signed by a certificate authority made here ($1: unsigned or signed): a
# silent install, the installed saver and settings, an upgrade, the same
# version again, an older one refused, and an uninstall that leaves nothing
# it installed.
source "$(dirname "$0")/common.sh"
begin "$@"
kind=${group_arguments[0]:-}
case $kind in
    unsigned | signed) ;;
    *) echo "installer.sh: say unsigned or signed, not '$kind'" >&2; exit 2 ;;
esac
hand_over
license_qt="$(dirname "$corvane")/LICENSE.Qt.txt"

version=$("$source/tools/version.sh")
IFS=. read -r major minor patch <<<"$version"
higher="$major.$minor.$((patch + 1))"
lower="0.0.1"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# A build folder of its own for each package: the higher version carries a
# program that differs from the current one (another link time stamp), so the
# upgrade shows which file is installed.
package_build() { # $1: folder, $2: time stamp for the program or empty
    mkdir -p "$1/bin"
    cp "$corvane" "$license_qt" "$1/bin/"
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
    "$wine" msiexec "$@" >/dev/null 2>&1 || status=$?
    "$wine" wineserver -w
}
windows_path() { local p="Z:$1"; echo "${p//\//\\}"; }

# "code version" of every uninstall entry named Corvane, in the 64-bit view.
corvane_entries() {
    local key name
    "$wine" reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | grep -i '\\Uninstall\\' | while read -r key; do
        name=$("$wine" reg query "$key" /v DisplayName </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
        [ "$name" = Corvane ] || continue
        echo "${key##*\\} $("$wine" reg query "$key" /v DisplayVersion </dev/null 2>/dev/null | tr -d '\r' \
            | sed -n 's/.*REG_SZ *//p')"
    done
}
entry_value() { # $1: key, $2: value name
    "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

installer_cases() {
    local packages="$work/packages-$kind" logs="$work/writable" system32 syswow64 entries code key
    package_build "$packages/current" ""
    package_build "$packages/higher" 1234567890
    package_build "$packages/lower" ""
    # Signed only when asked here, whatever the caller's environment says.
    local signing=(-u CORVANE_SIGN_CERT -u CORVANE_SIGN_KEY -u CORVANE_SIGN_TIMESTAMP)
    if [ "$kind" = signed ]; then
        signing+=(CORVANE_SIGN_CERT="$work/ca/signer.pem" CORVANE_SIGN_KEY="$work/ca/signer.key")
    fi
    local current_msi higher_msi lower_msi
    current_msi=$(env "${signing[@]}" "$source/tools/windows/package.sh" "$packages/current" | sed -n 's/^Package: //p')
    higher_msi=$(env "${signing[@]}" "$source/tools/windows/package.sh" --version "$higher" "$packages/higher" \
                 | sed -n 's/^Package: //p')
    lower_msi=$(env "${signing[@]}" "$source/tools/windows/package.sh" --version "$lower" "$packages/lower" \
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
    "$wine" wineserver -k 2>/dev/null
    "$wine" wineserver -w 2>/dev/null
    prefix="$work/prefix-$kind"
    export CORVANE_WINE_PREFIX=$prefix
    mkdir -p "$prefix"
    [ "$(id -u)" -eq 0 ] && chown "$wine_user:$wine_group" "$prefix"
    echo "Starting Wine in a new prefix for the $kind installer"
    "$wine" wineboot -i >/dev/null 2>&1
    "$wine" wineserver -w
    system32="$prefix/drive_c/windows/system32"
    syswow64="$prefix/drive_c/windows/syswow64"
    local folder="$prefix/drive_c/Program Files/Corvane"

    msiexec_run /i "$(windows_path "$current_msi")" /qn /l*v "$(windows_path "$logs/msi-install-$kind.log")"
    [ "$status" -eq 0 ] && pass "$kind: msiexec /i /qn installs $version with status 0" \
        || fail "$kind: msiexec /i /qn installs $version with status 0" "status $status"
    cmp -s "$system32/Corvane.scr" "$(packaged_program "$current_msi" "$packages/current/extracted")" \
        && [ ! -e "$syswow64/Corvane.scr" ] \
        && pass "$kind: Corvane.scr is in the 64-bit system folder, not the 32-bit one" \
        || fail "$kind: Corvane.scr is in the 64-bit system folder, not the 32-bit one" "$(ls "$system32"/Corvane* "$syswow64"/Corvane* 2>&1)"
    cmp -s "$folder/LICENSE.txt" "$source/LICENSE" && cmp -s "$folder/LICENSE.Qt.txt" "$license_qt" \
        && pass "$kind: the license texts are in Program Files\\Corvane" \
        || fail "$kind: the license texts are in Program Files\\Corvane" "$(ls "$folder" 2>&1)"

    entries=$(corvane_entries)
    code=${entries%% *}
    key="$uninstall_key\\$code"
    local publisher help modify repair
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
    if "$wine" reg query "$view32" >/dev/null 2>&1 \
            && ! "$wine" reg query "$view32\Uninstall\$code" >/dev/null 2>&1; then
        pass "$kind: the entry is in the 64-bit registry view, not the 32-bit one"
    else fail "$kind: the entry is in the 64-bit registry view, not the 32-bit one"; fi
    # Windows Installer keeps the product's icon for the entry.
    local icon
    icon=$(grep -a -o '"ProductIcon"="[^"]*"' "$prefix/system.reg" | sed 's/.*="C:\\\\\(.*\)"/\1/; s/\\\\/\//g')
    [ -n "$icon" ] && cmp -s "$prefix/drive_c/$icon" "$source/resources/Corvane.ico" \
        && pass "$kind: the entry's icon is Corvane's" || fail "$kind: the entry's icon is Corvane's" "${icon:-none}"

    # The installed program, as the Screen Saver settings start it.
    start 'C:\windows\system32\Corvane.scr' /s
    if shot_shows_scene "$shots/installed-saver-$kind.png" 90 -window root; then
        pass "$kind: the installed Corvane.scr /s shows the river"
    else fail "$kind: the installed Corvane.scr /s shows the river" "$(picture_stats "$shots/installed-saver-$kind.png")"; fi
    xdotool key space
    if ended_within 10 && [ "$status" -eq 0 ]; then pass "$kind: a key ends the installed saver with status 0"
    else fail "$kind: a key ends the installed saver with status 0" "status ${status:-still running}"; stop_program; fi
    "$wine" wineserver -w

    # A user may not write the system folder: the choice goes to %APPDATA%.
    chmod a-w "$system32"
    start 'C:\windows\system32\Corvane.scr' /c
    local ini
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
        msiexec_run /i "$(windows_path "$higher_msi")" /qn /l*v "$(windows_path "$logs/msi-$attempt-$kind.log")"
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
    msiexec_run /i "$(windows_path "$lower_msi")" /qn /l*v "$(windows_path "$logs/msi-downgrade-$kind.log")"
    entries=$(corvane_entries)
    if [ "$status" -eq $((1603 & 255)) ] && [ "$entries" = "${entries%% *} $higher" ] \
            && cmp -s "$system32/Corvane.scr" "$higher_program"; then
        pass "$kind: $lower over $higher is refused (1603) and $higher stays"
    else fail "$kind: $lower over $higher is refused (1603) and $higher stays" "status $status; entries: $(echo $entries)"; fi

    # Uninstall: nothing it installed is left; the user's settings stay.
    msiexec_run /x "$(windows_path "$higher_msi")" /qn /l*v "$(windows_path "$logs/msi-uninstall-$kind.log")"
    "$wine" wineserver -k 2>/dev/null
    "$wine" wineserver -w 2>/dev/null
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

if [ "$kind" = signed ]; then
    # A throw-away certificate authority and a code-signing certificate it issued.
    mkdir -p "$work/ca"
    if ! (cd "$work/ca" && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
                -subj "/CN=Corvane test CA" -addext basicConstraints=critical,CA:TRUE \
                -addext keyUsage=critical,keyCertSign,cRLSign \
            && openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Corvane test signer" \
            && printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext \
            && openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out signer.pem -days 2 \
                -extfile signer.ext) >/dev/null 2>&1; then
        fail "a certificate authority for the signed package"
    fi
fi
installer_cases

finish
