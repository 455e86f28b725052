#!/usr/bin/env bash
# Compares quor_resize with Pillow and libvips, in one run, on the same
# generated photo-like images (bench/photo_images.py):
#   - resize only, per frame: our -repeat figure (the fastest resize of the
#     run, without the transfers) against Pillow's Image.resize(..., LANCZOS);
#   - the whole process, file to file: quor_resize against `vips reduce ...
#     --kernel lanczos3` (`vips resize` for the enlargement), and a run that
#     keeps the size (everything but the resize) against `vips copy`;
#   - the peak memory of the whole process;
#   - thumbnails, whole process and peak memory: a 6000x4000 JPEG photo to 256
#     and 1024 wide JPEG against `vipsthumbnail` (both decode it at a reduced
#     size), a 4000x3000 WebP (cwebp at quality 90) to 1024 wide WebP against
#     `vipsthumbnail`, and an 8000x6000 PPM to 40 wide against `vips resize`.
# Each figure is the best of COMPARE_RUNS runs (5 by default; the engine, the
# slow executor, gets ENGINE_RUNS, 1 by default). Ratios are ours / theirs:
# below 1 we are faster. Timings are only comparable within one run of the
# script.
#
# usage: bench/compare.sh [build folder]   (default: build, a Release build is best)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
program=$build/quor_resize
runs=${COMPARE_RUNS:-5}
engine_runs=${ENGINE_RUNS:-1}
python=/usr/bin/python3  # Debian's, with Pillow and NumPy

if [ ! -x "$program" ]; then
  echo "compare.sh: $program not found: build it first (cmake --build <build folder>)" >&2
  exit 1
fi
for tool in vips vipsthumbnail cwebp "$python" /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool not found: run scripts/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "Generating the test images in $work ..."
"$python" "$here/photo_images.py" "$work"

# Best wall time in milliseconds of n runs of a command.
best_ms() {
  local n=$1 best=""
  shift
  for ((i = 0; i < n; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "compare.sh: failed: $*" >&2; exit 1; }
    end=$(date +%s%N)
    local us=$(((end - start) / 1000))
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }'
}

# Our fastest resize of `repeat` frames, in milliseconds (the -info summary's min).
ours_resize_ms() {
  local backend=$1 input=$2 width=$3 repeat=$4 ms
  ms=$(QUOR_HOST_BACKEND=$backend "$program" -i "$input" -o "$work/frame.ppm" -outputWidth "$width" -info \
    -repeat "$repeat" 2>/dev/null |
    sed -n 's/.*excluding host-to-device and device-to-host transfers: .*min = \([0-9.]*\) ms.*/\1/p')
  [ -n "$ms" ] || { echo "compare.sh: no resize figure from $program on $input" >&2; exit 1; }
  echo "$ms"
}

# Our fastest whole process, file to file, in milliseconds.
ours_whole_ms() {
  local backend=$1 n=$2 input=$3 width=$4
  best_ms "$n" env QUOR_HOST_BACKEND="$backend" "$program" -i "$input" -o "$work/whole.ppm" -outputWidth "$width"
}

# Pillow's fastest LANCZOS resize of the image in memory, in milliseconds.
pillow_ms() {
  "$python" - "$1" "$2" "$3" "$runs" <<'EOF'
import sys, time
from PIL import Image
path, width, height, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
image = Image.open(path)
image.load()
best = None
for _ in range(runs):
    start = time.perf_counter()
    image.resize((width, height), Image.LANCZOS)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print("%.1f" % (best * 1000))
EOF
}

# Peak resident memory of a command, in MiB.
peak_mib() {
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1
  awk '{ printf "%.0f", $1 / 1024 }' "$work/peak"
}

row() {  # what, ours, theirs
  awk -v what="$1" -v ours="$2" -v theirs="$3" \
    'BEGIN { printf "%-58s %10.1f %10.1f %7.2f\n", what, ours, theirs, ours / theirs }'
}

header() {
  printf '\n%-58s %10s %10s %7s\n' "$1" "ours" "$2" "ratio"
}

rgb8=$work/rgb8.ppm
gray8=$work/gray8.ppm
rgb16=$work/rgb16.ppm
gray16=$work/gray16.ppm
small=$work/small.ppm
photo=$work/photo.jpg
huge=$work/huge.ppm
cpus=$(nproc)

echo "machine: $cpus cores; best of $runs runs (engine: $engine_runs)"

header "resize only, ms per frame (4000x3000 <-> 1024x768)" "Pillow"
pillow_rgb=$(pillow_ms "$rgb8" 1024 768)
pillow_gray=$(pillow_ms "$gray8" 1024 768)
pillow_up=$(pillow_ms "$small" 4000 3000)
for backend in native engine; do
  repeat=$runs
  [ "$backend" = engine ] && repeat=$engine_runs
  ms=$(ours_resize_ms "$backend" "$rgb8" 1024 "$repeat")
  row "RGB8 shrink, $backend" "$ms" "$pillow_rgb"
  ms=$(ours_resize_ms "$backend" "$gray8" 1024 "$repeat")
  row "I8 shrink, $backend" "$ms" "$pillow_gray"
  ms=$(ours_resize_ms "$backend" "$small" 4000 "$repeat")
  row "RGB8 enlarge, $backend" "$ms" "$pillow_up"
done

header "whole process, ms (file to file)" "vips"
vips_rgb=$(best_ms "$runs" vips reduce "$rgb8" "$work/v.ppm" 3.90625 3.90625 --kernel lanczos3)
vips_gray=$(best_ms "$runs" vips reduce "$gray8" "$work/v.ppm" 3.90625 3.90625 --kernel lanczos3)
vips_up=$(best_ms "$runs" vips resize "$small" "$work/v.ppm" 3.90625 --kernel lanczos3)
vips_rgb16=$(best_ms "$runs" vips reduce "$rgb16" "$work/v.ppm" 3.90625 3.90625 --kernel lanczos3)
vips_gray16=$(best_ms "$runs" vips reduce "$gray16" "$work/v.ppm" 3.90625 3.90625 --kernel lanczos3)
vips_copy=$(best_ms "$runs" vips copy "$rgb8" "$work/v.ppm")
for backend in native engine; do
  n=$runs
  [ "$backend" = engine ] && n=$engine_runs
  ms=$(ours_whole_ms "$backend" "$n" "$rgb8" 1024)
  row "RGB8 4000x3000 -> 1024x768, $backend" "$ms" "$vips_rgb"
  ms=$(ours_whole_ms "$backend" "$n" "$gray8" 1024)
  row "I8 4000x3000 -> 1024x768, $backend" "$ms" "$vips_gray"
  ms=$(ours_whole_ms "$backend" "$n" "$small" 4000)
  row "RGB8 1024x768 -> 4000x3000 (vips resize), $backend" "$ms" "$vips_up"
  ms=$(ours_whole_ms "$backend" "$n" "$rgb16" 1024)
  row "RGB16 4000x3000 -> 1024x768, $backend" "$ms" "$vips_rgb16"
  ms=$(ours_whole_ms "$backend" "$n" "$gray16" 1024)
  row "I16 4000x3000 -> 1024x768, $backend" "$ms" "$vips_gray16"
  # Everything around the resize: load, start-up, import, export, save.
  ms=$(ours_whole_ms "$backend" "$n" "$rgb8" 4000)
  row "RGB8 4000x3000 kept size, no resize (vips copy), $backend" "$ms" "$vips_copy"
done

header "peak memory, MiB (RGB8 4000x3000 -> 1024x768)" "vips"
vips_peak=$(peak_mib vips reduce "$rgb8" "$work/v.ppm" 3.90625 3.90625 --kernel lanczos3)
for backend in native engine; do
  mib=$(peak_mib env QUOR_HOST_BACKEND="$backend" "$program" -i "$rgb8" -o "$work/q.ppm" -outputWidth 1024)
  row "whole process, $backend" "$mib" "$vips_peak"
done

# The thumbnail targets: at most these ratios, in this run.
header "thumbnails, whole process, ms (native)" "vips"
for width in 256 1024; do
  target=0.6
  [ "$width" = 1024 ] && target=0.8
  theirs=$(best_ms "$runs" vipsthumbnail "$photo" -s "$width" -o "$work/t.jpg[Q=90]")
  ours=$(best_ms "$runs" env QUOR_HOST_BACKEND=native "$program" -i "$photo" -o "$work/t.jpg" \
    -outputWidth "$width" -quality 90)
  row "JPEG 6000x4000 -> $width wide JPEG (vipsthumbnail; <= $target)" "$ours" "$theirs"
done
webp=$work/photo.webp
cwebp -quiet -q 90 "$rgb8" -o "$webp"
theirs=$(best_ms "$runs" vipsthumbnail "$webp" -s 1024 -o "$work/t.webp[Q=90]")
ours=$(best_ms "$runs" env QUOR_HOST_BACKEND=native "$program" -i "$webp" -o "$work/t.webp" -outputWidth 1024 -quality 90)
row "WebP 4000x3000 -> 1024 wide WebP (vipsthumbnail; <= 0.8)" "$ours" "$theirs"
theirs=$(best_ms "$runs" vips resize "$huge" "$work/v.ppm" 0.005)
if ours=$(best_ms "$runs" env QUOR_HOST_BACKEND=native "$program" -i "$huge" -o "$work/t.ppm" -outputWidth 40); then
  row "RGB8 8000x6000 -> 40x30 (vips resize; <= 1.0)" "$ours" "$theirs"
else
  printf '%-58s %10s %10.1f\n' "RGB8 8000x6000 -> 40x30 (vips resize; <= 1.0)" "refused" "$theirs"
fi

header "thumbnails, peak memory, MiB (native)" "vips"
for width in 256 1024; do
  theirs=$(peak_mib vipsthumbnail "$photo" -s "$width" -o "$work/t.jpg[Q=90]")
  ours=$(peak_mib env QUOR_HOST_BACKEND=native "$program" -i "$photo" -o "$work/t.jpg" -outputWidth "$width" \
    -quality 90)
  row "JPEG 6000x4000 -> $width wide JPEG (vipsthumbnail; <= 1.5)" "$ours" "$theirs"
done
