#!/usr/bin/env bash
# Makes every artefact of a release into dist/: the Debian package, the
# Windows installer, the bare Corvane.scr with its license texts in a zip (for
# those who want no installer) and SHA256SUMS over them.
# It cross-builds the Windows program (tools/windows/build.sh: minutes once the
# static Qt is built on this machine), packages it (tools/windows/package.sh,
# signed when CORVANE_SIGN_CERT and CORVANE_SIGN_KEY are set) and builds the
# Debian package (tools/package-deb.sh, with its tests unless
# DEB_BUILD_OPTIONS=nocheck).
# Usage: tools/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
version=$(tools/version.sh)
debian_version=$(dpkg-parsechangelog -S Version)
if [ "$debian_version" != "$version" ]; then
    echo "debian/changelog's top entry is $debian_version, CMakeLists.txt says $version: add the entry first" >&2
    exit 1
fi

source tools/packages.sh
install_missing zip msitools dpkg-dev

dist=$tree/dist
rm -rf "$dist"
mkdir -p "$dist"

echo "== Windows: Corvane.scr"
tools/windows/build.sh "$tree/build-windows"
echo "== Windows: the installer"
tools/windows/package.sh "$tree/build-windows"
msi=Corvane-$version-x64.msi
cp "build-windows/$msi" "$dist/"

echo "== Debian: the package"
tools/package-deb.sh
deb=$(ls build-deb/corvane_"$version"_*.deb)
cp "$deb" "$dist/"

# The bare program is the one in the installer (signed with it, if it was),
# beside the two license texts the installer puts into Program Files.
echo "== Windows: the bare program in a zip"
bare=$(mktemp -d)
trap 'rm -rf "$bare"' EXIT
msiextract -C "$bare/msi" "$dist/$msi" >/dev/null
mkdir "$bare/Corvane-$version"
for file in Corvane.scr LICENSE.txt LICENSE.Qt.txt; do
    found=$(find "$bare/msi" -name "$file" | head -n1)
    [ -n "$found" ] || { echo "$msi holds no $file" >&2; exit 1; }
    cp "$found" "$bare/Corvane-$version/$file"
done
# Fixed times and order, so the same files make the same zip.
touch -d "@$(dpkg-parsechangelog -S Timestamp)" "$bare/Corvane-$version"/*
(cd "$bare" && zip -q -X "$dist/Corvane-$version-x64.zip" "Corvane-$version/Corvane.scr" \
    "Corvane-$version/LICENSE.txt" "Corvane-$version/LICENSE.Qt.txt")

(cd "$dist" && sha256sum -- *.deb *.msi *.zip >SHA256SUMS && sha256sum --quiet -c SHA256SUMS)
echo "Release $version in $dist:"
(cd "$dist" && ls -l --time-style=+ -- * | awk '{ print "  " $NF " (" $5 " bytes)" }')
