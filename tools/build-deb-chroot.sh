#!/usr/bin/env bash
# Builds the Debian package the Debian way in a fresh Debian 12 root that has
# nothing but the build dependencies (no recommended packages): apt-get
# build-dep, then dpkg-buildpackage, which runs the tests; then the package's
# as-installed checks (debian/tests) with autopkgtest in the same root, without
# the build dependencies. The .deb lands in build-deb/, for tools/check-deb-chroot.sh.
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

# Back to a root with nothing but its tools, so that the checks below meet
# the package as a user's system has it.
in_root apt-get purge -y -qq "builddeps:corvane" >/dev/null 2>&1 || true
in_root apt-get autoremove -y -qq --purge >/dev/null
rm -rf "$root/tmp/corvane-build"

# lintian has nothing to say of it.
source tools/packages.sh
install_missing lintian autopkgtest
deb=$(ls "$out"/corvane_"$version"_*.deb)
echo "== lintian $(basename "$deb")"
# As root it also says it would rather not run as root: that is no remark on the package.
remarks=$(lintian "$deb" 2>&1 | grep -v -x 'running with root privileges is not recommended!') || true
if [ -n "$remarks" ]; then
    printf '%s\n' "$remarks" >&2
    echo "lintian has remarks on the package" >&2
    exit 1
fi
echo "lintian: nothing to remark"

# The package's as-installed checks (debian/tests), run by autopkgtest in the
# root: it installs the .deb and what the checks depend on, then runs each.
echo "== autopkgtest (debian/tests) in the root"
tools_only=$(in_root dpkg-query -W -f='${Package}\n' | sort)
checks=$(mktemp -d)
trap 'rm -rf "$checks"; unmount_root "$entered_root"' EXIT
mkdir "$checks/corvane-$version"
git ls-files -z --cached --others --exclude-standard \
    | tar --null -T - --ignore-failed-read -cf - | tar -C "$checks/corvane-$version" -xf -
rm -rf "$out/autopkgtest"
result=0
autopkgtest --output-dir "$out/autopkgtest" "$deb" "$checks/corvane-$version/" \
    -- chroot "$root" >"$out/autopkgtest.log" 2>&1 || result=$?
cat "$out/autopkgtest/summary" 2>/dev/null || true
# The package and whatever the checks pulled in go again.
added=$(comm -13 <(printf '%s\n' "$tools_only") <(in_root dpkg-query -W -f='${Package}\n' | sort))
[ -z "$added" ] || in_root apt-get purge -y -qq $added >/dev/null
in_root apt-get autoremove -y -qq --purge >/dev/null
if [ "$result" -ne 0 ]; then
    tail -60 "$out/autopkgtest.log" >&2
    echo "the as-installed checks failed (autopkgtest status $result); whole log: $out/autopkgtest.log" >&2
    exit 1
fi
echo "Package: $(ls "$out"/corvane_"$version"_*.deb)"
