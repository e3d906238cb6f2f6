#!/bin/sh
# The scene's shaders as a strict compiler sees them: glslang, desktop GLSL
# 1.10 (-d: the sources carry no #version line), no errors and no warnings.
# Usage: check_glslang.sh RESOURCES_DIR
set -u
dir=$1
status=0
for shader in vert:vertex.glsl frag:fragment.glsl; do
    stage=${shader%%:*}
    file=$dir/${shader#*:}
    if grep -q '^[[:space:]]*#[[:space:]]*version' "$file"; then
        echo "$file: has a #version line"
        status=1
    fi
    output=$(glslangValidator -d -S "$stage" "$file" 2>&1)
    result=$?
    if [ $result -ne 0 ] || printf '%s\n' "$output" | grep -q -E 'WARNING|ERROR'; then
        printf '%s: glslangValidator exit %s\n%s\n' "$file" "$result" "$output"
        status=1
    fi
done
exit $status
