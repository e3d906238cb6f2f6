#!/usr/bin/env bash
# Runs a Windows program under the Wine that tools/windows/test.sh prepared and
# returns the program's status. It is the cross build's emulator
# (CMAKE_CROSSCOMPILING_EMULATOR, set in mingw-toolchain.cmake), so ctest runs
# every test of a Windows target through it, and the Windows tests' case
# scripts start every Windows program through it.
# Usage: wine.sh [NAME=value...] PROGRAM [ARGUMENT...]
#   NAME=value  set in the program's environment, which holds Wine's own otherwise
#   PROGRAM     a Windows program's path, or one of Wine's (msiexec, reg, wineboot);
#               wineserver runs Wine's server for the same prefix (-w, -k)
# The prepared Wine is the file CORVANE_WINE_ENV names, which test.sh writes
# (wine_user, wine_group, wine_home, wine_prefix, wine_display) while it runs;
# CORVANE_WINE_PREFIX, when set, names another prefix of that same user.
set -u

environment=${CORVANE_WINE_ENV:-}
if [ -z "$environment" ] || [ ! -r "$environment" ]; then
    cat >&2 <<EOF
wine.sh: no prepared Wine${environment:+ (no $environment)}.
tools/windows/test.sh prepares one: an unprivileged user, a Wine prefix and a
virtual X server, described in the build folder's wine-environment while it
runs the Windows tests through ctest. Its arguments go to ctest, so one group
runs alone with: tools/windows/test.sh -R saver
EOF
    exit 2
fi
# shellcheck source=/dev/null
source "$environment"

settings=(PATH=/usr/bin:/bin HOME="$wine_home" DISPLAY="$wine_display"
          WINEPREFIX="${CORVANE_WINE_PREFIX:-$wine_prefix}" WINEDEBUG=-all
          WINEDLLOVERRIDES="mscoree,mshtml=" LIBGL_ALWAYS_SOFTWARE=1)
# No prompts to install .NET or the HTML engine above: nothing here needs them.
while [ $# -gt 0 ] && [[ "$1" =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; do
    settings+=("$1")
    shift
done
if [ $# -eq 0 ]; then
    echo "wine.sh: no program to run" >&2
    exit 2
fi
command=(wine "$@")
[ "$1" = wineserver ] && command=("$@")

# The same process from here on, so a caller's kill reaches Wine's loader.
if [ "$(id -u)" -eq 0 ]; then
    exec setpriv --reuid="$wine_user" --regid="$wine_group" --clear-groups env -i "${settings[@]}" "${command[@]}"
fi
exec env -i "${settings[@]}" "${command[@]}"
