#!/usr/bin/env bash
# Check of the CUDA build: configures with -DQUOR_CUDA=ON and builds every
# target (the SDK library, quor_resize, the tests, the benchmarks) with nvcc
# for one architecture, in build-cuda/, then runs the suite with ctest. On a
# machine without a GPU the SDK falls back to the native executor on the CPU
# and its tests run there (tests that launch kernels of their own report
# themselves skipped); on a machine with one the tests run on it. The toolkit is found at $CUDACXX
# or /usr/local/cuda/bin/nvcc.
#   CUDA_ARCH=86 scripts/cuda-check.sh   another architecture (default 75)
set -euo pipefail
cd "$(dirname "$0")/.."

nvcc="${CUDACXX:-/usr/local/cuda/bin/nvcc}"
if [ ! -x "$nvcc" ]; then
  nvcc="$(command -v nvcc || true)"
fi
if [ -z "$nvcc" ] || [ ! -x "$nvcc" ]; then
  echo "cuda-check: nvcc not found (set CUDACXX or install the CUDA toolkit in /usr/local/cuda)" >&2
  exit 1
fi

cmake -S . -B build-cuda -DCMAKE_BUILD_TYPE=Release -DQUOR_CUDA=ON \
  -DCMAKE_CUDA_COMPILER="$nvcc" -DCMAKE_CUDA_ARCHITECTURES="${CUDA_ARCH:-75}" > /dev/null
cmake --build build-cuda --parallel "$(nproc)"
ctest --test-dir build-cuda --output-on-failure --parallel "$(nproc)"
echo "cuda-check: the CUDA build compiles, links and passes ctest (sm_${CUDA_ARCH:-75})"
