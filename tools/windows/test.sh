#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests, prepares Wine (an
# unprivileged user, a prefix, a virtual X server) and runs the Windows tests
# through ctest: each group of cases (tests/win32/cases/) is one test, whose
# programs start under the cross build's emulator, tools/windows/wine.sh.
# Usage: tools/windows/test.sh [build folder, default build-windows] [ctest arguments]
#   tools/windows/test.sh -R saver       one group
#   tools/windows/test.sh -V             every case's line, passed ones too
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-windows
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
    build=$1
    shift
fi
build=$(realpath -m "$build")

source "$root/tools/packages.sh"
# wine brings wine, wineboot and wineserver; wine64 the 64-bit loader they start.
install_missing wine wine64 xvfb xdotool imagemagick util-linux icoutils binutils-mingw-w64-x86-64 \
    g++-mingw-w64-x86-64 wixl msitools osslsigncode openssl python3 cmake || exit 1

CORVANE_WINDOWS_EXTRA_TARGETS=corvane-wine-tests "$here/build.sh" "$build" || exit 1
"$root/tools/bootstrap.sh" run >/dev/null || exit 1 # the native corvane-render, to compare frames

# Wine runs as an unprivileged user, so that a folder it cannot write exists
# (root writes everywhere) and the prefix belongs to whoever runs it.
if [ "$(id -u)" -eq 0 ]; then
    user=nobody
    group=$(id -gn nobody)
    if ! setpriv --reuid="$user" --regid="$group" --clear-groups test -r "$build/bin/Corvane.scr"; then
        echo "$user cannot read $build/bin/Corvane.scr, which Wine runs as $user: give a build folder it can read" >&2
        exit 1
    fi
else
    user=$(id -un)
    group=$(id -gn)
fi

work=$(mktemp -d)
environment="$build/wine-environment"
cleanup() {
    "$here/wine.sh" wineserver -k 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    rm -f "$environment"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p "$work/home" "$work/prefix"
if [ "$(id -u)" -eq 0 ]; then
    chown "$user:$group" "$work/home" "$work/prefix"
    chmod 755 "$work"
fi

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -s 0 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start" >&2
    exit 1
fi

# What wine.sh runs Wine with; the tests find it in the build folder while this runs.
{
    printf 'wine_user=%q\n' "$user"
    printf 'wine_group=%q\n' "$group"
    printf 'wine_home=%q\n' "$work/home"
    printf 'wine_prefix=%q\n' "$work/prefix"
    printf 'wine_display=%q\n' ":$(cat "$work/display")"
} >"$environment"
export CORVANE_WINE_ENV=$environment

echo "Starting Wine in a new prefix (about 15 s)"
"$here/wine.sh" wineboot -i >/dev/null 2>&1
"$here/wine.sh" wineserver -w

rm -rf "$build/wine-screenshots"
ctest --test-dir "$build" --output-on-failure -L windows "$@"
status=$?
echo "Screenshots: $build/wine-screenshots"
exit "$status"
