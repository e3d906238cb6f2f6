#!/usr/bin/env bash
# Cross-builds the Windows Corvane.scr and corvane-render.exe on Debian with mingw-w64 and a static Qt.
# The static Qt is built once per machine from Debian's own Qt source and kept in the user's cache.
# Usage: tools/windows/build.sh [build folder, default build-windows]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${1:-$root/build-windows}")

source "$root/tools/packages.sh"
install_missing g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 cmake ninja-build make g++ perl python3 xz-utils \
    patch util-linux

# Only what Corvane and its tests link: QtCore, QtGui, QtWidgets, QtOpenGL, QtTest and the
# Windows platform plugin. Windows draws text itself, so no FreeType; the program reads PNG only.
# Widgets, dialogs and text formats it never shows are configured out: the static program
# then links less, and Qt builds in about half the time. Nothing of Corvane's matches regular
# expressions, and Qt's older text shaper (always built in) shapes the dialog's text.
qt_options=(-static -static-runtime -release -optimize-size -opengl desktop
            -nomake examples -nomake tests -no-dbus -no-icu -no-openssl
            -qt-zlib -qt-libpng -no-pcre -no-harfbuzz -no-libmd4c
            -no-freetype -no-libjpeg -no-gif -no-direct2d
            -no-feature-tabletevent
            -no-feature-network -no-feature-sql -no-feature-xml -no-feature-concurrent
            -no-feature-printer -no-feature-pdf
            -no-feature-textodfwriter -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
            -no-feature-topleveldomain -no-feature-timezone -no-feature-statemachine -no-feature-gestures
            -no-feature-hijricalendar -no-feature-islamiccivilcalendar -no-feature-jalalicalendar
            -no-feature-picture -no-feature-spinbox -no-feature-menubar -no-feature-statusbar
            -no-feature-progressbar -no-feature-formlayout -no-feature-textedit -no-feature-messagebox
            -no-feature-movie -no-feature-imageformat_ppm -no-feature-imageformat_xbm -no-feature-systemtrayicon
            -no-feature-graphicsview -no-feature-mdiarea -no-feature-calendarwidget -no-feature-datetimeedit
            -no-feature-filedialog -no-feature-colordialog -no-feature-fontdialog -no-feature-inputdialog
            -no-feature-errormessage -no-feature-progressdialog -no-feature-wizard -no-feature-dockwidget
            -no-feature-toolbox -no-feature-undocommand -no-feature-columnview -no-feature-splashscreen
            -no-feature-lcdnumber -no-feature-dial -no-feature-keysequenceedit -no-feature-fontcombobox
            -no-feature-syntaxhighlighter -no-feature-textbrowser -no-feature-datawidgetmapper
            -no-feature-filesystemmodel -no-feature-tableview -no-feature-treeview -no-feature-listwidget
            -no-feature-treewidget -no-feature-tablewidget -no-feature-completer -no-feature-tabwidget
            -no-feature-mainwindow -no-feature-splitter -no-feature-sizegrip -no-feature-scroller
            -no-feature-commandlinkbutton -no-feature-style-fusion -no-feature-style-stylesheet
            -no-feature-draganddrop -no-feature-mimetype -no-feature-codecs -no-feature-big_codecs)
# Debian's source has no wintab headers, so tablet events (a pen still works as a mouse) are left out.
# For a full Qt, as Qt's own configure gives it, set CORVANE_FULL_QT=1: it is cached under a key of its own.
if [ "${CORVANE_FULL_QT:-}" = 1 ]; then
    qt_options=(-static -static-runtime -release -opengl desktop -nomake examples -nomake tests -no-dbus -no-icu
                -no-openssl -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype
                -no-feature-tabletevent)
fi
cache="${XDG_CACHE_HOME:-$HOME/.cache}/corvane"
mkdir -p "$cache"

# --- long steps in a process group of their own, ended with the script ---------------------------

group=""
end_group() {
    if [ -n "$group" ]; then
        kill -TERM -- "-$group" 2>/dev/null || true
        group=""
    fi
}
trap end_group EXIT
trap 'end_group; exit 130' INT
trap 'end_group; exit 143' TERM
trap 'end_group; exit 129' HUP

# Starts a command in the background as the leader of a new process group, its
# output in $1; it also gets SIGTERM should the script die without its traps.
start_in_group() {
    local log=$1
    shift
    setsid setpriv --pdeathsig TERM "$@" >"$log" 2>&1 &
    group=$!
}

# Waits for the group's command; its status. A signal to the script cuts the wait short.
finish_group() {
    local result=0
    while kill -0 "$group" 2>/dev/null; do sleep 1; done
    wait "$group" || result=$?
    group=""
    return "$result"
}

# --- Debian's Qt source: its version decides the cache key --------------------------------------

# An apt configuration of our own, so the system's sources stay untouched: the
# system's own Debian entries, as deb-src.
apt_dir="$cache/debian-source"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/parts"
python3 "$here/debian-sources.py" >"$apt_dir/parts/debian-source.sources"
: >"$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir" -o "APT::Sandbox::User=root")
if ! apt-get "${apt_options[@]}" update -qq >"$apt_dir/update.log" 2>&1; then
    if compgen -G "$apt_dir/lists/*Sources*" >/dev/null; then
        echo "Could not refresh Debian's source index (see $apt_dir/update.log); using the one fetched before"
    else
        cat "$apt_dir/update.log" >&2
        echo "Could not fetch Debian's source index from these entries:" >&2
        cat "$apt_dir/parts/debian-source.sources" >&2
        exit 1
    fi
fi
source_version=$(apt-cache "${apt_options[@]}" showsrc --only-source qtbase-opensource-src 2>/dev/null \
                 | sed -n 's/^Version: //p' | sort -V | tail -n1)
if [ -z "$source_version" ]; then
    echo "Debian's sources list no qtbase-opensource-src (entries: $apt_dir/parts/debian-source.sources)" >&2
    exit 1
fi
qt_version=${source_version%%[+-]*}
if [[ "$qt_version" != 5.15.* ]]; then
    echo "Debian's qtbase-opensource-src is $source_version; Corvane needs Qt 5.15" >&2
    exit 1
fi
mingw_version=$(dpkg-query -W -f='${Package} ${Version};' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)
# An upgrade of the Qt source or of the compilers, other options or other patches of ours build Qt anew.
patches_sum=$(cat "$here"/qt-*.patch | sha256sum | cut -c1-12)
key=$(printf '%s ' "$source_version" "$mingw_version" "${qt_options[@]}" "$patches_sum" | sha256sum | cut -c1-12)
qt="$cache/qt-$qt_version-win64-static-$key"

# A folder of mingw tools under the plain triplet names, pointing at the posix-threads compilers.
tools="$cache/mingw-posix"
mkdir -p "$tools"
for tool in gcc g++ c++; do ln -sf "/usr/bin/x86_64-w64-mingw32-$tool-posix" "$tools/x86_64-w64-mingw32-$tool"; done
for tool in ar as dlltool ld nm objcopy objdump ranlib strip windres; do
    ln -sf "/usr/bin/x86_64-w64-mingw32-$tool" "$tools/x86_64-w64-mingw32-$tool"
done

# Qt's license, to ship beside the program: the static Corvane.scr contains
# Qt under the LGPL-3, which incorporates the GPL-3. Taken from the source the
# Qt build uses (fetched again for a Qt built before the file was kept).
write_qt_license() {
    local src=$1
    {
        printf 'Corvane.scr contains Qt %s, linked statically, under the GNU Lesser General\n' "$qt_version"
        printf 'Public License version 3. Its source is Debian'"'"'s package qtbase-opensource-src\n'
        printf '%s (apt-get source qtbase-opensource-src=%s); Corvane'"'"'s\n' "$source_version" "$source_version"
        printf 'tools/windows/build.sh builds it and relinks the program against it, or\n'
        printf 'against any other Qt 5.15 given to CMake. The LGPL-3 follows, then the GPL-3\n'
        printf 'whose terms it incorporates.\n\n'
        cat "$src/LICENSE.LGPL3"
        printf '\n\n'
        cat "$src/LICENSE.GPL3"
    } >"$qt/LICENSE.Qt.txt"
}

fetch_qt_license() {
    local work
    work=$(mktemp -d)
    (cd "$work" && apt-get "${apt_options[@]}" source -qq --download-only "qtbase-opensource-src=$source_version")
    tar -xJf "$work/qtbase-opensource-src_$qt_version"*.orig.tar.xz -C "$work" \
        "qtbase-everywhere-src-$qt_version/LICENSE.LGPL3" "qtbase-everywhere-src-$qt_version/LICENSE.GPL3"
    write_qt_license "$work/qtbase-everywhere-src-$qt_version"
    rm -rf "$work"
}

configure_qt() {
    rm -rf "$work"
    mkdir -p "$work/source"
    echo "Fetching Debian's Qt source (qtbase-opensource-src $source_version)"
    (cd "$work/source" && apt-get "${apt_options[@]}" source -qq --download-only \
        "qtbase-opensource-src=$source_version")
    local tarball
    tarball=$(ls "$work/source/qtbase-opensource-src_$qt_version"*.orig.tar.xz)
    tar -xJf "$tarball" -C "$work/source"
    tar -xJf "$work"/source/qtbase-opensource-src_*.debian.tar.xz -C "$src"
    echo "Applying Debian's patches"
    (cd "$src" && grep -v -E '^\s*(#|$)' debian/patches/series | while read -r patch; do
        patch -p1 -s --no-backup-if-mismatch <"debian/patches/$patch"
    done)
    # Ours: what the features configured out above need of Qt's own sources.
    for patch in "$here"/qt-*.patch; do
        # A full Qt keeps its file dialogs, and with them their icons.
        [ "${CORVANE_FULL_QT:-}" = 1 ] && [[ "$patch" == *without-file-icons* ]] && continue
        (cd "$src" && patch -p1 -s --no-backup-if-mismatch <"$patch")
    done

    echo "Configuring Qt $qt_version for win32-g++ (a few minutes)"
    mkdir -p "$work/build"
    cd "$work/build"
    start_in_group "$work/configure.log" env MAKEFLAGS="-j$(nproc)" "$src/configure" -opensource -confirm-license \
        -prefix "$qt" -xplatform win32-g++ -device-option "CROSS_COMPILE=$tools/x86_64-w64-mingw32-" "${qt_options[@]}"
    finish_group || { tail -n 40 "$work/configure.log"; exit 1; }
    echo "Configured in $(( (SECONDS - started) / 60 )) min; building with $(nproc) jobs (about half an hour on two idle cores)"
    touch "$work/configured"
}

build_qt() {
    local work="$cache/qt-build-$key" started=$SECONDS
    local src="$work/source/qtbase-everywhere-src-$qt_version"
    # An hour's build cut short (a closed terminal, a reboot) goes on where it stopped.
    if [ -f "$work/configured" ]; then
        echo "Resuming the Qt build left in $work"
        cd "$work/build"
    else
        configure_qt
    fi

    local total
    total=$(find "$src/src" -name '*.cpp' -o -name '*.c' | wc -l)
    start_in_group "$work/make.log" make -j"$(nproc)"
    local next=$((SECONDS + 60))
    while kill -0 "$group" 2>/dev/null; do
        sleep 1
        [ "$SECONDS" -lt "$next" ] && continue
        next=$((SECONDS + 60))
        printf '  %3d min: %d of about %d sources compiled\n' $(( (SECONDS - started) / 60 )) \
            "$(find "$work/build" -name '*.o' 2>/dev/null | wc -l)" "$total"
    done
    finish_group || { grep -m20 -E 'error|Error' "$work/make.log"; tail -n 20 "$work/make.log"; exit 1; }
    start_in_group "$work/install.log" make install
    finish_group || { tail -n 20 "$work/install.log"; exit 1; }
    write_qt_license "$src"
    cd "$root"
    local minutes=$(( (SECONDS - started) / 60 ))
    # The processor time of every step, so a build that shared the machine still tells what it costs.
    # times in this shell, not in a command substitution's subshell, which has waited for nothing.
    local cpu
    times >"$work/times"
    cpu=$(tail -n1 "$work/times" | awk '{ for (i = 1; i <= 2; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] } }
                                         END { printf "%d", s / 60 }')
    echo "Qt $qt_version built and installed in $minutes min ($cpu min of processor time on $(nproc) cores): $qt"
    printf '%s\n' "$minutes" >"$qt/.corvane-build-minutes"
    printf '%s\n' "$cpu" >"$qt/.corvane-build-cpu-minutes"
    if [ "${CORVANE_FULL_QT:-}" = 1 ]; then touch "$qt/.corvane-full"; fi
    rm -rf "$work"
}

# A Qt built under other options, or from another source, is never used again: about a gigabyte each.
remove_other_qts() {
    local other
    for other in "$cache"/qt-*-win64-static-* "$cache"/qt-build-*; do
        [ -e "$other" ] || continue
        case "$other" in "$qt" | "$cache/qt-build-$key") continue ;; esac
        # A full Qt asked for by name is kept beside the lean one.
        [ -f "$other/.corvane-full" ] && continue
        echo "Removing a Qt built under other options: $other"
        rm -rf "$other"
    done
}

[ "${CORVANE_FULL_QT:-}" = 1 ] || remove_other_qts
if [ ! -f "$qt/.corvane-build-minutes" ]; then
    build_qt
else
    echo "Static Qt $qt_version ($source_version) for Windows: $qt (built once in $(cat "$qt/.corvane-build-minutes") min)"
fi

[ -f "$qt/LICENSE.Qt.txt" ] || fetch_qt_license

echo "Cross-building Corvane"
mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-toolchain.cmake" -DCMAKE_PREFIX_PATH="$qt" \
    -DBUILD_TESTING=ON >"$build/configure.log" 2>&1 || { tail -n 30 "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" --target Corvane corvane-render ${CORVANE_WINDOWS_EXTRA_TARGETS:-}
x86_64-w64-mingw32-strip "$build/bin/Corvane.scr" "$build/bin/corvane-render.exe"
cp "$qt/LICENSE.Qt.txt" "$build/bin/LICENSE.Qt.txt"
echo "Windows programs, and the license of the Qt inside them:"
echo "  $build/bin/Corvane.scr"
echo "  $build/bin/corvane-render.exe"
echo "  $build/bin/LICENSE.Qt.txt"
