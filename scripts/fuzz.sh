#!/usr/bin/env bash
# Builds the fuzz targets of the PNM, BMP, TIFF, PNG, JPEG, WebP, GIF, AVIF and HEIF readers and of the
# resize chain (native executor against the engine, through the public API) with
# clang, libFuzzer and AddressSanitizer in build-fuzz/, and runs each on its seed
# corpus (tests/fuzz/corpus/<target>, where there is one) for FUZZ_SECONDS
# seconds (default 60).
# New inputs are kept in build-fuzz/corpus/; a crash stops the script with the
# reproducer in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

seconds=${FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOR_FUZZ=ON \
  -DQUOR_BUILD_TESTS=OFF -DQUOR_BUILD_BENCH=OFF > /dev/null
formats=(pnm bmp tiff png jpeg webp gif avif heif resize)
cmake --build build-fuzz --parallel 2 --target "${formats[@]/#/quor_fuzz_}"

for format in "${formats[@]}"; do
  echo "== fuzzing quor_fuzz_$format for ${seconds}s"
  mkdir -p "build-fuzz/corpus/$format"
  seeds=()
  if [ -d "tests/fuzz/corpus/$format" ]; then seeds=("tests/fuzz/corpus/$format"); fi
  log="build-fuzz/fuzz-$format.log"
  # Images may claim up to 4 GiB; the readers allocate them only to fail at the first missing row.
  if ! build-fuzz/tests/fuzz/quor_fuzz_$format -max_total_time="$seconds" -close_fd_mask=3 \
      -malloc_limit_mb=4200 -rss_limit_mb=3072 -artifact_prefix=build-fuzz/ -print_final_stats=1 \
      "build-fuzz/corpus/$format" "${seeds[@]}" > "$log" 2>&1; then
    tail -n 60 "$log"
    exit 1
  fi
  grep -E "^(stat::number_of_executed_units|stat::new_units_added)" "$log"
  grep -E "DONE" "$log" | tail -n 1
done
