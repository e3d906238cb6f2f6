#!/bin/sh
# Usage: run-under-wine.sh WINE WINESERVER PREFIX PROGRAM.exe
# Runs a Windows test program in a Wine prefix of its own (created on first
# use, which takes a while) and returns the program's exit status.
wine=$1
wineserver=$2
export WINEPREFIX=$3
program=$4
export WINEDEBUG=-all
# No prompts to install .NET or the HTML engine: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="

"$wine" "$program"
status=$?
# The wine server outlives the program by a few seconds; let it go first so it
# does not hold the test's output open.
"$wineserver" -w
exit $status
