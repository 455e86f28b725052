#!/usr/bin/env bash
# Installs what is needed, builds quor_resize in Release and resizes the sample
# photograph, printing the device report and the timings.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUOR_BUILD_TESTS=OFF -DQUOR_BUILD_BENCH=OFF > /dev/null
cmake --build build-release --parallel "$(nproc)" --target quor_resize

mkdir -p out
echo "== quor_resize -i samples/chelsea.ppm -o out/chelsea_256.ppm -outputWidth 256 -info"
build-release/quor_resize -i samples/chelsea.ppm -o out/chelsea_256.ppm -outputWidth 256 -info
echo
echo "The resized image is out/chelsea_256.ppm (from samples/chelsea.ppm, 451 x 300)."
