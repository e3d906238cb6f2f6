#!/usr/bin/env bash
# Builds the Debian package from this tree in build-deb/ and prints where the .deb is.
# The package build runs the tests; DEB_BUILD_OPTIONS=nocheck skips them.
# Usage: tools/package-deb.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
apt_get() {
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 "$@"
}

profiles=()
case " ${DEB_BUILD_OPTIONS:-} " in
    *" nocheck "*) profiles=(-Pnocheck) ;;
esac

# The packaging tools, then the build dependencies named in debian/control.
source tools/packages.sh
install_missing dpkg-dev lintian
if ! dpkg-checkbuilddeps "${profiles[@]}" 2>/dev/null; then
    apt_get update -qq
    apt_get build-dep -y -qq --no-install-recommends "${profiles[@]}" ./
fi

# dpkg-buildpackage writes its results next to the source folder: build from a
# copy of the tree inside build-deb/, so they land there and the tree stays clean.
version=$(dpkg-parsechangelog -S Version)
out="$tree/build-deb"
source="$out/corvane-$version"
rm -rf "$source"
rm -f "$out"/corvane*.deb "$out"/corvane*.changes "$out"/corvane*.buildinfo
mkdir -p "$source"
if git -C "$tree" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Tracked files (less any deleted) and new ones not ignored, as they are now.
    git -C "$tree" ls-files -z --cached --others --exclude-standard \
        | tar -C "$tree" --null -T - --ignore-failed-read -cf - | tar -C "$source" -xf -
else
    tar -C "$tree" --exclude=./build --exclude='./build-*' --exclude='./obj-*' -cf - . | tar -C "$source" -xf -
fi

(cd "$source" && dpkg-buildpackage -us -uc -b -Jauto "${profiles[@]}")
rm -rf "$source"

deb=$(ls "$out"/corvane_"$version"_*.deb)
echo "lintian:"
lintian "$deb" || true
echo "Package: $deb"
