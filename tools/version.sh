#!/usr/bin/env sh
# Prints the release's version, which is written once: project() in CMakeLists.txt.
sed -n 's/^project(Corvane VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$(dirname "$0")/../CMakeLists.txt"
