#!/usr/bin/env bash
# Installs what is needed, builds quor_resize and its tests, and runs the whole
# suite through ctest. Exits non-zero on any failure.
#   scripts/test.sh              the host build in build/
#   QUOR_SANITIZE=1 scripts/test.sh   the same suite under AddressSanitizer and
#                                     UndefinedBehaviorSanitizer, in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${QUOR_SANITIZE:-0}" = "1" ]; then
  build_dir=build-sanitize
  cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DQUOR_SANITIZE=ON -DQUOR_BUILD_BENCH=OFF)
fi

jobs=$(nproc)
cmake -S . -B "$build_dir" "${cmake_args[@]}"
cmake --build "$build_dir" --parallel "$jobs"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
