#!/usr/bin/env python3
"""Prints deb-src entries (deb822) for the system's own Debian package sources.

Reads the deb entries of /etc/apt/sources.list and /etc/apt/sources.list.d/
(*.list one-line and *.sources deb822 files) and keeps those whose repository
apt knows as Debian's (Origin: Debian in the Release file apt fetched), with
the same URIs, suites and signing key; the security suite comes along when
the system has it. Exits with 1 and a message on stderr when there are none.
Usage: debian-sources.py [apt configuration folder] [apt lists folder]
"""
import glob
import os
import re
import sys


def one_line_entries(path):
    """(uri, suite, components, options) of each deb line of a .list file."""
    with open(path, encoding="utf-8", errors="replace") as file:
        for line in file:
            line = line.split("#", 1)[0].strip()
            options = {}
            match = re.match(r"^deb\s+\[([^\]]*)\]\s+(.*)$", line)
            if match:
                for option in match.group(1).split():
                    key, _, value = option.partition("=")
                    options[key.lower()] = value
                rest = match.group(2).split()
            elif re.match(r"^deb\s", line):
                rest = line.split()[1:]
            else:
                continue
            if len(rest) >= 2:
                yield rest[0], rest[1], rest[2:], options


def deb822_entries(path):
    """(uri, suite, components, options) of each deb stanza of a .sources file."""
    with open(path, encoding="utf-8", errors="replace") as file:
        text = file.read()
    for stanza in re.split(r"\n\s*\n", text):
        fields = {}
        key = None
        for line in stanza.splitlines():
            if line.startswith("#"):
                continue
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line.strip()
                continue
            name, colon, value = line.partition(":")
            if colon:
                key = name.strip().lower()
                fields[key] = value.strip()
        if "deb" not in fields.get("types", "").split():
            continue
        if fields.get("enabled", "yes").lower() == "no":
            continue
        options = {}
        if "signed-by" in fields:
            options["signed-by"] = fields["signed-by"]
        for uri in fields.get("uris", "").split():
            for suite in fields.get("suites", "").split():
                yield uri, suite, fields.get("components", "").split(), options


def release_origin(lists, uri, suite):
    """The Origin field of the Release file apt fetched for uri and suite, or None."""
    name = re.sub(r"^[a-z+]+://", "", uri)
    name = re.sub(r"^[^/@]*@", "", name).rstrip("/").replace("/", "_")
    base = os.path.join(lists, name + "_dists_" + suite.rstrip("/").replace("/", "_"))
    for path in (base + "_InRelease", base + "_Release"):
        try:
            with open(path, encoding="utf-8", errors="replace") as file:
                head = file.read(8192)
        except OSError:
            continue
        match = re.search(r"^Origin:[ \t]*(.*?)[ \t]*$", head, re.MULTILINE)
        if match:
            return match.group(1)
    return None


def main():
    etc = sys.argv[1] if len(sys.argv) > 1 else "/etc/apt"
    lists = sys.argv[2] if len(sys.argv) > 2 else "/var/lib/apt/lists"
    entries = []
    files = [os.path.join(etc, "sources.list")] + sorted(glob.glob(os.path.join(etc, "sources.list.d", "*.list")))
    for path in files:
        if os.path.isfile(path):
            entries += one_line_entries(path)
    for path in sorted(glob.glob(os.path.join(etc, "sources.list.d", "*.sources"))):
        entries += deb822_entries(path)

    seen = set()
    for uri, suite, components, options in entries:
        if "main" not in components or (uri, suite) in seen:
            continue
        if release_origin(lists, uri, suite) != "Debian":
            continue
        seen.add((uri, suite))
        print("Types: deb-src")
        print("URIs: " + uri)
        print("Suites: " + suite)
        print("Components: main")
        if options.get("signed-by"):
            print("Signed-By: " + options["signed-by"].replace("\n", "\n "))
        print()
    if not seen:
        sys.stderr.write(
            "No Debian package source found: no deb entry with the main component in "
            f"{etc}/sources.list or {etc}/sources.list.d/ whose Release file (in {lists}) "
            "says Origin: Debian.\nThe Qt source comes from Debian's own archive: add Debian's "
            "entries for this release and run apt-get update.\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
