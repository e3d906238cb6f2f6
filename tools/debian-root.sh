# shellcheck shell=bash
# Sourced by the package checks: a fresh Debian 12 root of their own, made
# with debootstrap from this machine's Debian mirror (or DEBIAN_MIRROR), and
# commands run inside it. Needs root.

# make_root FOLDER: a minimal root, unless FOLDER holds one already.
make_root() {
    local root=$1 mirror=${DEBIAN_MIRROR:-}
    [ -x "$root/usr/bin/apt-get" ] && return 0
    if [ -z "$mirror" ]; then
        mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
                 2>/dev/null | grep -E '^[[:space:]]*(URIs:|deb[[:space:]])' \
                 | grep -oE 'https?://[^ ]+/debian/?( |$)' | head -1 | tr -d ' ' || true)
    fi
    [ -n "$mirror" ] || { echo "no Debian mirror in the apt sources: set DEBIAN_MIRROR" >&2; return 1; }
    command -v debootstrap >/dev/null || apt-get -o DPkg::Lock::Timeout=600 install -y -qq debootstrap
    debootstrap --variant=minbase bookworm "$root" "$mirror"
}

# mount_root FOLDER: what programs inside need of the running system; undone
# by unmount_root, which the caller puts in its EXIT trap.
mount_root() {
    local root=$1
    mount -t proc proc "$root/proc"
    mkdir -p "$root/dev/shm" "$root/dev/pts"
    mount -t tmpfs shm "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
}
unmount_root() {
    local root=$1
    umount "$root/dev/pts" 2>/dev/null || true
    umount "$root/dev/shm" 2>/dev/null || true
    umount "$root/proc" 2>/dev/null || true
}

# chroot_run FOLDER COMMAND...: a clean environment; caches of the checks' own
# runs (Mesa's shader cache) go to /tmp, not to root's home.
chroot_run() {
    local root=$1
    shift
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/home XDG_CACHE_HOME=/tmp/home/.cache \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# enter_root FOLDER: makes the root if need be and mounts it until the script
# ends; in_root COMMAND... then runs there.
enter_root() {
    entered_root=$1
    make_root "$entered_root"
    trap 'unmount_root "$entered_root"' EXIT
    mount_root "$entered_root"
}
in_root() {
    chroot_run "$entered_root" "$@"
}
