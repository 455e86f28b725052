#!/usr/bin/env bash
# Folder mode at scale: the peak memory of quor_resize over 40 and over 400
# images of 2000 x 1500 RGB (hard links of one PPM file, 8.6 MB of pixels
# each), then the streamed batch against loading, resizing and saving one
# image after another, PPM files and JPEG photos (build/bench/quor_folder_bench).
# Two peaks of the resident set: the whole process (/usr/bin/time -v; the
# device report's bandwidth test at start-up is in it) and the batch alone
# (the peak reset through /proc/<pid>/clear_refs once "Maximum scale factor"
# is printed, before the first image is loaded, then read until the end).
#   BUILD=build COUNTS="40 400" WIDTH=512 bench/folder_batch.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD:-build}"
counts="${COUNTS:-40 400}"
width="${WIDTH:-512}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/img_0000.ppm" <<'PY'
import sys
import numpy as np
y, x = np.mgrid[0:1500, 0:2000]
image = np.stack([(x * 7 + y * 3) % 251, (x * 3 + y * 5) % 241, (x + y * 11) % 239], axis=-1).astype(np.uint8)
with open(sys.argv[1], "wb") as out:
    out.write(b"P6\n2000 1500\n255\n")
    out.write(image.tobytes())
PY

for count in $counts; do
  folder="$work/in_$count"
  mkdir -p "$folder" "$work/out"
  for ((i = 0; i < count; i++)); do ln "$work/img_0000.ppm" "$folder/img_$(printf %04d "$i").ppm"; done
  /usr/bin/time -v "$build/quor_resize" -if "$folder/img_*.ppm" -o "$work/out/r_*.ppm" \
    -maxWidth 2000 -maxHeight 1500 -outputWidth "$width" > "$work/report.txt" 2> "$work/time.txt" &
  timer=$!
  until pid=$(pgrep -P "$timer" quor_resize); do sleep 0.01; done
  until grep -q "^Maximum scale factor" "$work/report.txt"; do sleep 0.01; done
  echo 5 > "/proc/$pid/clear_refs"
  batch_kb=0
  while hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2> /dev/null) && [ -n "$hwm" ]; do
    batch_kb=$hwm
    sleep 0.02
  done
  wait "$timer"
  peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  components=$(sed -n 's/^Requested GPU memory space: //p' "$work/report.txt")
  echo "$count images: batch peak RSS $((batch_kb / 1024)) MB (process $((peak_kb / 1024)) MB)," \
       "components $components, wall $wall, $(tail -n 1 "$work/report.txt")"
  rm -rf "$folder" "$work/out"
done

"$build/bench/quor_folder_bench"
