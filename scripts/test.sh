#!/usr/bin/env bash
# Installs what is needed, builds quor_resize and its tests, and runs the whole
# suite through ctest. Exits non-zero on any failure.
#   scripts/test.sh              the host build in build/
#   QUOR_SANITIZE=1 scripts/test.sh   the same suite under AddressSanitizer and
#                                     UndefinedBehaviorSanitizer, in build-sanitize/
# The host build also runs the Python module's tests (pytest, tests/python/).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir=build
# The Python module is built for Debian's Python, which has NumPy, pytest and Dask.
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOR_PYTHON=ON -DPython_EXECUTABLE=/usr/bin/python3)
if [ "${QUOR_SANITIZE:-0}" = "1" ]; then
  build_dir=build-sanitize
  cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DQUOR_SANITIZE=ON -DQUOR_BUILD_BENCH=OFF)
fi

jobs=$(nproc)
cmake -S . -B "$build_dir" "${cmake_args[@]}"
cmake --build "$build_dir" --parallel "$jobs"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"

# The Python module's tests (the sanitizer build has no module: Python does not
# load the sanitizer runtime first). No test collected is a failure too.
if [ "${QUOR_SANITIZE:-0}" != "1" ]; then
  PYTHONPATH="$PWD/$build_dir/python" QUOR_RESIZE="$PWD/$build_dir/quor_resize" \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/python
fi
