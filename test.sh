#!/usr/bin/env bash
# Builds Corvane and runs every test under a virtual X server with Mesa's software OpenGL.
# Arguments go to ctest: ./test.sh -L unit runs the quick set, ./test.sh -R tst_hack one test.
set -euo pipefail
cd "$(dirname "$0")"
tools/bootstrap.sh test

export LIBGL_ALWAYS_SOFTWARE=1
cd build
# The server never blanks its screen: a long run under load would otherwise
# reach its ten idle minutes, and whatever follows blanking would stop drawing.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -s 0" ctest --output-on-failure -j2 -LE bench "$@"
