#!/usr/bin/env bash
# Makes the Windows installer, Corvane-<version>-x64.msi, with wixl from the
# cross-built Corvane.scr (tools/windows/build.sh) and the license texts: a
# per-machine 64-bit package that puts the program into the 64-bit system
# folder and the licenses into Program Files\Corvane (tools/windows/Corvane.wxs).
# With CORVANE_SIGN_CERT and CORVANE_SIGN_KEY set, the program is signed before
# it goes in and the package after (tools/windows/sign.sh).
# Usage: tools/windows/package.sh [--version X.Y.Z] [build folder, default build-windows]
# The version defaults to the project's, in CMakeLists.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

version=""
given=0
while [ $# -gt 0 ]; do
    case $1 in
        --version) [ $# -ge 2 ] || { echo "package.sh: --version needs X.Y.Z" >&2; exit 2; }
                   version=$2; given=1; shift 2 ;;
        --version=*) version=${1#--version=}; given=1; shift ;;
        -*) echo "package.sh: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
build=$(realpath -m "${1:-$root/build-windows}")
[ "$given" = 1 ] || version=$("$root/tools/version.sh")
# Windows Installer compares three fields: major and minor below 256, the third below 65536.
if ! [[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || [ "${BASH_REMATCH[1]}" -gt 255 ] \
        || [ "${BASH_REMATCH[2]}" -gt 255 ] || [ "${BASH_REMATCH[3]}" -gt 65535 ]; then
    echo "package.sh: the version must be X.Y.Z with X and Y below 256 and Z below 65536, not '$version'" >&2
    exit 2
fi

for file in "$build/bin/Corvane.scr" "$build/bin/LICENSE.Qt.txt"; do
    [ -f "$file" ] || { echo "package.sh: no $file; run tools/windows/build.sh first" >&2; exit 1; }
done
signing=0
if [ -n "${CORVANE_SIGN_CERT:-}" ] || [ -n "${CORVANE_SIGN_KEY:-}" ]; then
    signing=1
fi

source "$root/tools/packages.sh"
install_missing wixl python3

# wixl takes its sources relative to the folder it runs in: gather them in one.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$here/Corvane.wxs" "$stage/"
cp "$build/bin/Corvane.scr" "$build/bin/LICENSE.Qt.txt" "$stage/"
cp "$root/LICENSE" "$stage/LICENSE.txt"
cp "$root/resources/Corvane.ico" "$stage/"

# One product code a version: the same version installed again is the same
# product, which Windows Installer leaves as it is, and a newer one replaces it.
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/\1/p' "$here/Corvane.wxs")
product_code=$(python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
               "$upgrade_code" "$version")
help_link=$(sed -n 's|.*<url type="help">\(.*\)</url>.*|\1|p' \
            "$root/resources/linux/example.corvane.Corvane.metainfo.xml")

if [ "$signing" = 1 ]; then
    "$here/sign.sh" "$stage/Corvane.scr"
fi
msi="Corvane-$version-x64.msi"
(cd "$stage" && wixl -a x64 -o "$msi" -D Version="$version" -D ProductCode="$product_code" -D HelpLink="$help_link" \
    -D Scr=Corvane.scr -D License=LICENSE.txt -D QtLicense=LICENSE.Qt.txt -D Icon=Corvane.ico Corvane.wxs)
if [ "$signing" = 1 ]; then
    "$here/sign.sh" "$stage/$msi"
else
    echo "Unsigned: CORVANE_SIGN_CERT and CORVANE_SIGN_KEY are not set"
fi
mv "$stage/$msi" "$build/$msi"
echo "Package: $build/$msi"
