#!/usr/bin/env bash
# Checks the package as a user meets it, on a fresh Debian 12 root made with debootstrap:
# apt installs it with its dependencies and no recommended packages, the installed
# hack draws the river on a virtual X server, the saver covers a headless sway's
# output as a layer surface and a key ends it, a real mate-screensaver finds it,
# shows it and ends it, and purging it (and what it pulled in) leaves the root as it was.
# Needs root. Usage: tools/check-deb-chroot.sh [corvane_*.deb] [chroot folder]
# The root is kept (default /var/tmp/corvane-chroot) and reused by later runs.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(readlink -f "${1:-$(ls -t build-deb/corvane_*.deb | head -1)}")
root=${2:-/var/tmp/corvane-chroot}
out=$PWD/build-deb
mkdir -p "$out"

source tools/debian-root.sh
enter_root "$root"

# expect_landscape PNG WHAT: the screenshot shows the river, not a blank or a
# plain colour (a landscape has thousands of colours).
expect_landscape() {
    local colours
    colours=$(identify -format '%k' "$1")
    echo "screenshot $1: $(identify -format '%wx%h' "$1"), $colours colours"
    if [ "$colours" -lt 500 ]; then
        echo "$2 showed no landscape" >&2
        exit 1
    fi
}

# Every path of the root but the ones that change by themselves.
paths() {
    in_root find / -xdev \( -path /proc -o -path /dev -o -path /tmp -o -path /run -o -path /var/cache \
        -o -path /var/log -o -path /var/lib/apt -o -path /var/lib/dpkg \) -prune -o -print | sort
}

# The check's own tools: a virtual X server and a screenshot, a Wayland
# compositor with its screenshot and key tools, and MATE's screen saver with a
# session bus, its settings tool and a process list.
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends xvfb xauth x11-apps sway grim wtype imagemagick \
    mate-screensaver dbus-daemon libglib2.0-bin procps >/dev/null
# A run that stopped half way left the package in: out first, with what it pulled in.
if in_root dpkg-query -W corvane >/dev/null 2>&1; then
    in_root apt-get purge -y -qq corvane >/dev/null
fi
in_root apt-get autoremove -y -qq --purge >/dev/null
paths >"$out/chroot-before.txt"

rm -f "$root"/tmp/corvane_*.deb
cp "$deb" "$root/tmp/"
echo "== apt-get install ./$(basename "$deb")"
if ! in_root sh -c 'cd /tmp && apt-get install -y --no-install-recommends ./corvane_*.deb' \
        >"$out/chroot-install.log" 2>&1; then
    cat "$out/chroot-install.log" >&2
    exit 1
fi
grep -E '^[0-9]+ upgraded' "$out/chroot-install.log"
in_root dpkg-query -W -f='${Package} ${Version} ${Status}\n' corvane
in_root dpkg -L corvane | grep -E 'bin/|libexec|xscreensaver/config|applications|icons|man6'

echo "== /usr/libexec/xscreensaver/corvane --window under xvfb-run"
in_root mkdir -p /tmp/home
in_root env LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 640x360x24" sh -c '
    /usr/libexec/xscreensaver/corvane --window & hack=$!
    # A shot a second until the screen holds many byte values, not one black (2 min at most).
    for second in $(seq 120); do
        sleep 1
        xwd -root -silent >/tmp/corvane.xwd
        [ "$(tail -c 200000 /tmp/corvane.xwd | od -An -v -tu1 | tr -s " " "\n" | sort -u | wc -l)" -gt 50 ] \
            && break
    done
    echo "screen drawn after about $second s"
    kill -TERM $hack; wait $hack; echo "hack ended by SIGTERM with status $?"'
convert "xwd:$root/tmp/corvane.xwd" "$out/chroot-screenshot.png"
expect_landscape "$out/chroot-screenshot.png" "the hack"

echo "== Corvane.scr /s under a headless sway, as an unprivileged user"
# Without recommended packages, the layer shell's Qt plugin comes only as a dependency.
in_root dpkg-query -W -f='${Package} ${Version} ${Status}\n' layer-shell-qt
in_root sh -c 'rm -rf /tmp/sway-home && mkdir -m 700 /tmp/sway-home && chown nobody:nogroup /tmp/sway-home'
in_root setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH=/usr/bin:/bin HOME=/tmp/sway-home \
    XDG_RUNTIME_DIR=/tmp/sway-home LIBGL_ALWAYS_SOFTWARE=1 sh -c '
    printf "output HEADLESS-1 resolution 640x360 position 0 0\n" >$HOME/sway.cfg
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c $HOME/sway.cfg \
        >$HOME/sway.log 2>&1 & sway=$!
    socket=""
    for tenth in $(seq 100); do
        socket=$(find $HOME -maxdepth 1 -type s -name "wayland-*" | head -1)
        [ -n "$socket" ] && break
        sleep 0.1
    done
    [ -n "$socket" ] || { cat $HOME/sway.log >&2; echo "sway did not start" >&2; exit 1; }
    export WAYLAND_DISPLAY=$(basename "$socket")
    Corvane.scr /s 2>$HOME/saver.log & saver=$!
    # A shot a second until the output holds many colours (2 min at most).
    for second in $(seq 120); do
        sleep 1
        grim $HOME/saver.png 2>/dev/null || continue
        [ "$(convert $HOME/saver.png -format %k info:)" -gt 500 ] && break
    done
    echo "output covered after about $second s"
    if grep -i "layer" $HOME/saver.log; then echo "the saver fell back from the layer shell" >&2; exit 1; fi
    # The flight moving on shows the saver past its start, with the keyboard
    # the compositor gave its surface.
    for tenth in $(seq 300); do
        grim $HOME/later.png 2>/dev/null && ! cmp -s $HOME/saver.png $HOME/later.png && break
        sleep 0.1
    done
    # wtype brings a new keyboard each time, and keys sent as it appears reach
    # no one: -s lets the compositor announce it first. Pressed again until the
    # saver ends, as a user would (30 s at most).
    for second in $(seq 30); do
        wtype -s 500 a
        for tenth in $(seq 10); do kill -0 $saver 2>/dev/null || break 2; sleep 0.1; done
    done
    if kill -0 $saver 2>/dev/null; then echo "a key did not end the saver" >&2; exit 1; fi
    wait $saver; status=$?
    echo "a key ended the saver with status $status"
    [ $status -eq 0 ] || exit 1
    kill $sway; wait $sway 2>/dev/null
    exit 0'
cp "$root/tmp/sway-home/saver.png" "$out/chroot-sway-screenshot.png"
expect_landscape "$out/chroot-sway-screenshot.png" "the saver under sway"
in_root rm -rf /tmp/sway-home

echo "== mate-screensaver with Corvane's entry, as an unprivileged user in a session bus of its own"
in_root mkdir -p /tmp/mate-home
in_root chown nobody:nogroup /tmp/mate-home
in_root env LIBGL_ALWAYS_SOFTWARE=1 HOME=/tmp/mate-home \
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
    xvfb-run -a -s "-screen 0 640x360x24" dbus-run-session -- sh -c '
    hack=/usr/libexec/xscreensaver/corvane
    gsettings set org.mate.screensaver mode single
    gsettings set org.mate.screensaver themes "[\"screensavers-corvane\"]"
    gsettings set org.mate.screensaver lock-enabled false
    mate-screensaver --no-daemon >/tmp/mate-home/mate-screensaver.log 2>&1 & saver=$!
    for second in $(seq 30); do mate-screensaver-command --query >/dev/null 2>&1 && break; sleep 1; done
    mate-screensaver-command --activate
    for second in $(seq 30); do pgrep -f "^$hack" >/dev/null && break; sleep 1; done
    pgrep -fa "^$hack" || { echo "mate-screensaver started no hack" >&2; exit 1; }
    for second in $(seq 120); do
        sleep 1
        xwd -root -silent >/tmp/mate-home/mate.xwd
        [ "$(tail -c 200000 /tmp/mate-home/mate.xwd | od -An -v -tu1 | tr -s " " "\n" | sort -u | wc -l)" -gt 50 ] \
            && break
    done
    echo "the river shown after about $second s"
    mate-screensaver-command --deactivate
    for second in $(seq 30); do pgrep -f "^$hack" >/dev/null || break; sleep 1; done
    if pgrep -f "^$hack" >/dev/null; then echo "the hack is still running after --deactivate" >&2; exit 1; fi
    echo "--deactivate ended the hack after about $second s; no process of it is left"
    kill $saver; wait $saver 2>/dev/null
    exit 0'
convert "xwd:$root/tmp/mate-home/mate.xwd" "$out/chroot-mate-screenshot.png"
expect_landscape "$out/chroot-mate-screenshot.png" "mate-screensaver"
in_root rm -rf /tmp/mate-home

echo "== apt-get purge corvane"
in_root apt-get purge -y -qq corvane >/dev/null
echo "files named corvane left: $(in_root find / -xdev -path /tmp -prune -o -iname '*corvane*' -print | wc -l)"
in_root apt-get autoremove -y -qq --purge >/dev/null
paths >"$out/chroot-after.txt"
if diff "$out/chroot-before.txt" "$out/chroot-after.txt"; then
    echo "after purge and autoremove the root has the same $(wc -l <"$out/chroot-after.txt") paths as before"
else
    echo "the root differs from before the install" >&2
    exit 1
fi
