#!/usr/bin/env bash
# The SDK as its users take it: installs the host build (build/, made by
# scripts/test.sh) into a temporary prefix, then builds the C examples
# (examples/resize_rgb.c, examples/resize_threads.c) against the installed
# tree through find_package(QuorSDK) and through pkg-config, and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install build --prefix "$work/prefix" > /dev/null

cmake -S examples -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" > /dev/null
cmake --build "$work/cmake" > /dev/null
"$work/cmake/resize_rgb"
"$work/cmake/resize_threads"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
# shellcheck disable=SC2046  # the flags are separate words
cc -std=c99 -Wall -Wextra -Wpedantic -Werror examples/resize_rgb.c -o "$work/resize_rgb_pc" \
   $(pkg-config --cflags --libs quorsdk)
"$work/resize_rgb_pc"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -pthread examples/resize_threads.c -o "$work/resize_threads_pc" \
   $(pkg-config --cflags --libs quorsdk)
"$work/resize_threads_pc"
echo "install-check: the installed SDK builds and runs the C examples through find_package and pkg-config"
