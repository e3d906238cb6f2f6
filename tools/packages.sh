# shellcheck shell=bash
# Sourced by the build and test scripts: install_missing PACKAGE... installs
# what is not installed yet from Debian's packages: directly as root, through
# sudo otherwise, and stops with a message saying what to install when it can
# do neither. A first argument --no-install-recommends leaves out what they
# recommend (a desktop's worth for a compositor a test merely runs).
install_missing() {
    local missing=() package options=()
    if [ "${1:-}" = --no-install-recommends ]; then
        options=("$1")
        shift
    fi
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "Missing Debian packages: ${missing[*]}" >&2
            echo "Neither root nor sudo: install them as root with: apt-get install ${missing[*]}" >&2
            return 1
        fi
        as_root=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    # Another apt may hold the lock for a while; wait for it instead of failing.
    local apt=(apt-get -o DPkg::Lock::Timeout=600)
    if ! "${as_root[@]}" "${apt[@]}" update -qq \
        || ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq "${options[@]}" "${missing[@]}"; then
        echo "Could not install: ${missing[*]}${as_root:+ (through sudo)}" >&2
        echo "Install them as root with: apt-get install ${missing[*]}" >&2
        return 1
    fi
}
