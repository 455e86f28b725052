#!/usr/bin/env bash
# Installs what is needed, builds quor_resize in Release and shows it at work.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUOR_BUILD_TESTS=OFF -DQUOR_BUILD_BENCH=OFF > /dev/null
cmake --build build-release --parallel "$(nproc)" --target quor_resize

echo "== quor_resize: its command line"
build-release/quor_resize -help -outputWidth 1024
echo
echo "The program is at build-release/quor_resize."
