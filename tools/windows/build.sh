#!/usr/bin/env bash
# Cross-builds the Windows Corvane.scr and corvane-render.exe on Debian with mingw-w64 and a static Qt.
# The static Qt is built once per machine from Debian's own Qt source and kept in the user's cache.
# Usage: tools/windows/build.sh [build folder, default build-windows]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${1:-$root/build-windows}")

source "$root/tools/packages.sh"
install_missing g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 cmake ninja-build make g++ perl python3 xz-utils patch

qt_version=5.15.8
qt_options=(-static -static-runtime -release -opengl desktop
            -nomake examples -nomake tests -no-dbus -no-icu -no-openssl
            -no-sql-sqlite -no-sql-odbc -no-sql-mysql -no-sql-psql
            -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype
            -no-pch -no-feature-tabletevent)
# Debian's source has no wintab headers, so tablet events (a pen still works as a mouse) are left out.
key=$(printf '%s ' "$qt_version" "${qt_options[@]}" | sha256sum | cut -c1-12)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/corvane"
qt="$cache/qt-$qt_version-win64-static-$key"

# A folder of mingw tools under the plain triplet names, pointing at the posix-threads compilers.
tools="$cache/mingw-posix"
mkdir -p "$tools"
for tool in gcc g++ c++; do ln -sf "/usr/bin/x86_64-w64-mingw32-$tool-posix" "$tools/x86_64-w64-mingw32-$tool"; done
for tool in ar as dlltool ld nm objcopy objdump ranlib strip windres; do
    ln -sf "/usr/bin/x86_64-w64-mingw32-$tool" "$tools/x86_64-w64-mingw32-$tool"
done

build_qt() {
    local work="$cache/qt-build-$key" started=$SECONDS
    rm -rf "$work"
    mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial" "$work/apt/parts" "$work/source"
    # An apt configuration of our own, so the system's sources stay untouched.
    local mirror security
    mirror=$(apt-get indextargets --format '$(REPO_URI)' 2>/dev/null | grep -v security | head -n1)
    security=$(apt-get indextargets --format '$(REPO_URI)' 2>/dev/null | grep security | head -n1)
    mirror=${mirror:-http://deb.debian.org/debian/}
    {
        echo "deb-src $mirror bookworm main"
        echo "deb-src $mirror bookworm-updates main"
        [ -n "$security" ] && echo "deb-src $security bookworm-security main"
    } >"$work/apt/sources.list"
    local apt=(apt-get -o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/parts"
               -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt" -o "Debug::NoDropPrivs=true")
    echo "Fetching Debian's Qt source (qtbase-opensource-src)"
    "${apt[@]}" update -qq
    (cd "$work/source" && "${apt[@]}" source --download-only qtbase-opensource-src)
    local tarball
    tarball=$(ls "$work/source"/qtbase-opensource-src_"$qt_version"*.orig.tar.xz)
    tar -xJf "$tarball" -C "$work/source"
    tar -xJf "$work"/source/qtbase-opensource-src_*.debian.tar.xz -C "$work/source/qtbase-everywhere-src-$qt_version"
    local src="$work/source/qtbase-everywhere-src-$qt_version"
    echo "Applying Debian's patches"
    (cd "$src" && grep -v -E '^\s*(#|$)' debian/patches/series | while read -r patch; do
        patch -p1 -s --no-backup-if-mismatch <"debian/patches/$patch"
    done)

    echo "Configuring Qt $qt_version for win32-g++ (a few minutes)"
    mkdir -p "$work/build"
    (cd "$work/build" && MAKEFLAGS="-j$(nproc)" "$src/configure" -opensource -confirm-license -prefix "$qt" \
        -xplatform win32-g++ -device-option "CROSS_COMPILE=$tools/x86_64-w64-mingw32-" \
        "${qt_options[@]}" >"$work/configure.log" 2>&1) || { tail -n 40 "$work/configure.log"; exit 1; }
    echo "Configured in $(( (SECONDS - started) / 60 )) min; building with $(nproc) jobs (about an hour on two cores)"

    local total
    total=$(find "$src/src" -name '*.cpp' -o -name '*.c' | wc -l)
    (cd "$work/build" && make -j"$(nproc)" >"$work/make.log" 2>&1) &
    local make_pid=$!
    while kill -0 "$make_pid" 2>/dev/null; do
        sleep 60
        printf '  %3d min: %d of about %d sources compiled\n' $(( (SECONDS - started) / 60 )) \
            "$(find "$work/build" -name '*.o' 2>/dev/null | wc -l)" "$total"
    done
    wait "$make_pid" || { grep -m20 -E 'error|Error' "$work/make.log"; tail -n 20 "$work/make.log"; exit 1; }
    (cd "$work/build" && make install >"$work/install.log" 2>&1) || { tail -n 20 "$work/install.log"; exit 1; }
    local minutes=$(( (SECONDS - started) / 60 ))
    echo "Qt $qt_version built and installed in $minutes min: $qt"
    echo "$minutes" >"$qt/.corvane-build-minutes"
    rm -rf "$work"
}

if [ ! -f "$qt/.corvane-build-minutes" ]; then
    build_qt
else
    echo "Static Qt $qt_version for Windows: $qt (built once in $(cat "$qt/.corvane-build-minutes") min)"
fi

echo "Cross-building Corvane"
mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-toolchain.cmake" -DCMAKE_PREFIX_PATH="$qt" \
    -DBUILD_TESTING=ON >"$build/configure.log" 2>&1 || { tail -n 30 "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" --target Corvane corvane-render ${CORVANE_WINDOWS_EXTRA_TARGETS:-}
x86_64-w64-mingw32-strip "$build/bin/Corvane.scr" "$build/bin/corvane-render.exe"
echo "Windows programs:"
echo "  $build/bin/Corvane.scr"
echo "  $build/bin/corvane-render.exe"
