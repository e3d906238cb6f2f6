#!/usr/bin/env bash
# Builds the Debian package the Debian way in a fresh Debian 12 root that has
# nothing but the build dependencies (no recommended packages): apt-get
# build-dep, then dpkg-buildpackage, which runs the tests. The .deb lands in
# build-deb/, for tools/check-deb-chroot.sh.
# Needs root. Usage: tools/build-deb-chroot.sh [root folder]
# The root (default /var/tmp/corvane-build-root) is made once and reused; the
# build dependencies come and go with each run, so every run starts from them.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
root=${1:-/var/tmp/corvane-build-root}
out=$tree/build-deb
mkdir -p "$out"

source tools/debian-root.sh
enter_root "$root"

in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends dpkg-dev >/dev/null

# The tracked tree as it is now, as a user's unpacked source.
version=$(dpkg-parsechangelog -S Version)
source="/tmp/corvane-build/corvane-$version"
rm -rf "$root/tmp/corvane-build"
mkdir -p "$root$source"
git ls-files -z --cached --others --exclude-standard \
    | tar --null -T - --ignore-failed-read -cf - | tar -C "$root$source" -xf -

echo "== apt-get build-dep ./"
in_root sh -c "cd $source && apt-get build-dep -y -qq ./" >"$out/build-root-deps.log" 2>&1 \
    || { cat "$out/build-root-deps.log" >&2; exit 1; }
grep -E '^[0-9]+ upgraded' "$out/build-root-deps.log" || true

echo "== dpkg-buildpackage -us -uc -b (with the tests)"
if ! in_root sh -c "cd $source && dpkg-buildpackage -us -uc -b" >"$out/build-root.log" 2>&1; then
    tail -80 "$out/build-root.log" >&2
    echo "the package did not build in the fresh root; whole log: $out/build-root.log" >&2
    exit 1
fi
grep -E 'tests passed|tests failed|Total Test time' "$out/build-root.log" || true
rm -f "$out"/corvane_"$version"_*.deb
cp "$root"/tmp/corvane-build/corvane_"$version"_*.deb "$out/"

# Back to a root with nothing but its tools, for the next run.
in_root apt-get purge -y -qq "builddeps:corvane" >/dev/null 2>&1 || true
in_root apt-get autoremove -y -qq --purge >/dev/null
rm -rf "$root/tmp/corvane-build"
echo "Package: $(ls "$out"/corvane_"$version"_*.deb)"
