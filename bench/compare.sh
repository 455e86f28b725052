#!/usr/bin/env bash
# Compares quor_resize with Pillow and libvips, in one run, on the same
# generated photo-like images (bench/photo_images.py):
#   - resize only, per frame: our -repeat figure (the fastest resize of the
#     run, without the transfers) against Pillow's Image.resize(..., LANCZOS);
#   - the whole process, file to file, in one table: for each case the best
#     and the median wall time and the peak memory of ours and of the peer,
#     from COMPARE_RUNS interleaved runs (9 by default: ours, theirs, ours,
#     ...), so that both see the same machine. Cases: PPM against `vips
#     reduce ... --kernel lanczos3` (`vips resize` for the enlargement), a run
#     that keeps the size against `vips copy`, JPEG and PNG against
#     `vipsthumbnail` (both decode a JPEG at a reduced size), a JPEG
#     enlargement against Pillow's LANCZOS, and thumbnails of a 6000x4000 JPEG
#     and of an 8000x6000 PPM; a 4000x3000 WebP (cwebp at quality 90) to a
#     1024 wide WebP against vipsthumbnail; a 4032x3024 HEIC to a 512 wide JPEG against
#     vipsthumbnail where libvips reads HEIC.
# The resize-only figures are the best of COMPARE_RUNS; the engine, the slow
# executor, gets ENGINE_RUNS (1 by default) everywhere. Ratios are ours /
# theirs, of the medians: below 1 we are faster. "spread" is our median / our
# best. Timings are only comparable within one run of the script.
#
# A case is one line: compare "what (peer; <= target)" <runs> "our command"
# "their command", each command a plain list of words (no quotes inside).
#
# usage: bench/compare.sh [build folder]   (default: build, a Release build is best)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
program=$build/quor_resize
runs=${COMPARE_RUNS:-9}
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

# Best wall time in milliseconds of n runs of a command (rows of their own;
# a case against a peer is a compare row, below).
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

# Pillow's fastest LANCZOS resize of the image in memory, in milliseconds;
# with a fourth argument "rgba", of the image made RGBA with an alpha ramp from
# left to right (Pillow premultiplies around its filter).
pillow_ms() {
  "$python" - "$1" "$2" "$3" "$runs" "${4:-}" <<'EOF'
import sys, time
from PIL import Image
path, width, height, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
image = Image.open(path)
if sys.argv[5] == "rgba":
    image = image.convert("RGBA")
    image.putalpha(Image.linear_gradient("L").rotate(90).resize(image.size))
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

# The resize benchmark's fastest real times in milliseconds of RGBA8 and RGB8
# (native executor, 4000x3000 -> 1024x768), their runs interleaved so that
# both see the machine as it is in the same seconds.
bench_rgba_rgb_ms() {
  "$build/bench/quor_resize_bench" --benchmark_filter="^WholeResize/(5|15)/0/0/" --benchmark_repetitions="$runs" \
    --benchmark_enable_random_interleaving=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /WholeResize\/15\/.*real_time"$/ && (rgba == "" || $3 < rgba) { rgba = $3 }
             $1 ~ /WholeResize\/5\/.*real_time"$/ && (rgb == "" || $3 < rgb) { rgb = $3 }
             END { printf "%.1f %.1f", rgba, rgb }'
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

# One run of a command given as a string of words: sets run_ms (wall time)
# and run_kib (peak resident memory).
run_once() {
  local -a words
  local start end
  read -ra words <<<"$1"
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/peak" "${words[@]}" >/dev/null 2>&1 || { echo "compare.sh: failed: $1" >&2; exit 1; }
  end=$(date +%s%N)
  run_ms=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e6 }')
  run_kib=$(cat "$work/peak")
}

# Best, median and peak MiB of lines "ms KiB".
summary() {
  sort -n | awk '{ ms[NR] = $1; if ($2 > kib) kib = $2 }
    END { printf "%.1f %.1f %.0f", ms[1], ms[int((NR + 1) / 2)], kib / 1024 }'
}

compare_header() {
  printf '\n%-52s %8s %8s %6s %5s | %8s %8s %5s | %6s %6s\n' "$1" "best" "median" "spread" "MiB" \
    "best" "median" "MiB" "time" "memory"
  printf '%-52s %30s | %23s | %13s\n' "" "ours" "theirs" "ours / theirs"
}

# A case: n interleaved runs of our command and the peer's, as one row.
compare() {
  local what=$1 n=$2 ours=$3 theirs=$4 ours_runs="" theirs_runs="" round
  for ((round = 0; round < n; round++)); do
    run_once "$ours"
    ours_runs+="$run_ms $run_kib"$'\n'
    run_once "$theirs"
    theirs_runs+="$run_ms $run_kib"$'\n'
  done
  local ob om op tb tm tp
  read -r ob om op <<<"$(printf '%s' "$ours_runs" | summary)"
  read -r tb tm tp <<<"$(printf '%s' "$theirs_runs" | summary)"
  awk -v what="$what" -v ob="$ob" -v om="$om" -v op="$op" -v tb="$tb" -v tm="$tm" -v tp="$tp" 'BEGIN {
    printf "%-52s %8.1f %8.1f %6.2f %5d | %8.1f %8.1f %5d | %6.2f %6.2f\n",
      what, ob, om, om / ob, op, tb, tm, tp, om / tm, op / tp }'
}

rgb8=$work/rgb8.ppm
gray8=$work/gray8.ppm
rgb16=$work/rgb16.ppm
gray16=$work/gray16.ppm
small=$work/small.ppm
photo=$work/photo.jpg
huge=$work/huge.ppm
jpeg4k=$work/photo4k.jpg
png4k=$work/photo4k.png
small_jpeg=$work/small.jpg
cpus=$(nproc)

echo "machine: $cpus cores; $runs runs per case (engine: $engine_runs)"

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

# RGBA8, premultiplied, against Pillow (<= 0.1) and against our RGB8 (<= 1.6),
# ours from the resize benchmark of the same build.
if [ -x "$build/bench/quor_resize_bench" ]; then
  header "resize only, ms (4000x3000 -> 1024x768, native, benchmark)" "theirs"
  read -r ours_rgba ours_rgb <<<"$(bench_rgba_rgb_ms)"
  row "RGBA8 vs Pillow RGBA (<= 0.1)" "$ours_rgba" "$(pillow_ms "$rgb8" 1024 768 rgba)"
  row "RGBA8 vs our RGB8 (<= 1.6)" "$ours_rgba" "$ours_rgb"
fi

# The whole process, file to file: decode, start-up, import, resize, export,
# encode. The targets are on the medians, in this run.
native="env QUOR_HOST_BACKEND=native $program"
compare_header "whole process, ms (native unless named)"
for backend in native engine; do
  n=$runs
  [ "$backend" = engine ] && n=$engine_runs
  ours="env QUOR_HOST_BACKEND=$backend $program"
  compare "RGB8 PPM 4000x3000 -> 1024 (vips reduce), $backend" "$n" \
    "$ours -i $rgb8 -o $work/q.ppm -outputWidth 1024" "vips reduce $rgb8 $work/v.ppm 3.90625 3.90625 --kernel lanczos3"
  compare "I8 PGM 4000x3000 -> 1024 (vips reduce), $backend" "$n" \
    "$ours -i $gray8 -o $work/q.ppm -outputWidth 1024" "vips reduce $gray8 $work/v.ppm 3.90625 3.90625 --kernel lanczos3"
  compare "RGB8 PPM 1024x768 -> 4000 (vips resize), $backend" "$n" \
    "$ours -i $small -o $work/q.ppm -outputWidth 4000" "vips resize $small $work/v.ppm 3.90625 --kernel lanczos3"
  compare "RGB16 PPM 4000x3000 -> 1024 (vips reduce), $backend" "$n" \
    "$ours -i $rgb16 -o $work/q.ppm -outputWidth 1024" "vips reduce $rgb16 $work/v.ppm 3.90625 3.90625 --kernel lanczos3"
  compare "I16 PGM 4000x3000 -> 1024 (vips reduce), $backend" "$n" \
    "$ours -i $gray16 -o $work/q.ppm -outputWidth 1024" "vips reduce $gray16 $work/v.ppm 3.90625 3.90625 --kernel lanczos3"
  # Everything around the resize: load, start-up, import, export, save.
  compare "RGB8 PPM 4000x3000 kept size (vips copy), $backend" "$n" \
    "$ours -i $rgb8 -o $work/q.ppm -outputWidth 4000" "vips copy $rgb8 $work/v.ppm"
done
compare "PPM 4000x3000 -> 1024 (vips resize; <= 0.6)" "$runs" \
  "$native -i $rgb8 -o $work/q.ppm -outputWidth 1024" "vips resize $rgb8 $work/v.ppm 0.256 --kernel lanczos3"
compare "JPEG 4000x3000 -> 1024 JPEG (vipsthumbnail; <= 0.7)" "$runs" \
  "$native -i $jpeg4k -o $work/q.jpg -outputWidth 1024 -quality 90" "vipsthumbnail $jpeg4k -s 1024 -o $work/t.jpg[Q=90]"
compare "PNG 4000x3000 -> 1024 PNG (vipsthumbnail; <= 0.9)" "$runs" \
  "$native -i $png4k -o $work/q.png -outputWidth 1024" "vipsthumbnail $png4k -s 1024 -o $work/t.png"
# Pillow's whole job, file to file, as a script of its own.
cat >"$work/pillow_enlarge.py" <<'EOF'
import sys
from PIL import Image
image = Image.open(sys.argv[1])
image.resize((int(sys.argv[3]), int(sys.argv[4])), Image.LANCZOS).save(sys.argv[2], quality=90)
EOF
compare "JPEG 1024x768 -> 4000x3000 JPEG (Pillow; <= 0.6)" "$runs" \
  "$native -i $small_jpeg -o $work/q.jpg -outputWidth 4000 -quality 90" \
  "$python $work/pillow_enlarge.py $small_jpeg $work/p.jpg 4000 3000"
for width in 256 1024; do
  target=0.6
  [ "$width" = 1024 ] && target=0.8
  compare "JPEG 6000x4000 -> $width JPEG (vipsthumbnail; <= $target)" "$runs" \
    "$native -i $photo -o $work/q.jpg -outputWidth $width -quality 90" "vipsthumbnail $photo -s $width -o $work/t.jpg[Q=90]"
done
webp=$work/photo.webp
cwebp -quiet -q 90 "$rgb8" -o "$webp"
compare "WebP 4000x3000 -> 1024 wide WebP (vipsthumbnail; <= 0.8)" "$runs" \
  "$native -i $webp -o $work/t.webp -outputWidth 1024 -quality 90" "vipsthumbnail $webp -s 1024 -o $work/t.webp[Q=90]"
compare "RGB8 8000x6000 -> 40x30 (vips resize; <= 1.0)" "$runs" \
  "$native -i $huge -o $work/q.ppm -outputWidth 40" "vips resize $huge $work/v.ppm 0.005"
# The HEIC target: a phone-sized photo (4032x3024, made from the JPEG photo by
# heif-enc) to a 512 wide JPEG, against vipsthumbnail where libvips reads HEIC
# (Debian's does, through the same libheif); otherwise against heif-convert
# followed by our JPEG path.
if command -v heif-enc >/dev/null; then
  "$python" -c "import sys; from PIL import Image; Image.open(sys.argv[1]).resize((4032, 3024)).save(sys.argv[2])" \
    "$photo" "$work/phone.png"
  heif-enc -q 85 -p preset=fast -o "$work/phone.heic" "$work/phone.png" >/dev/null
  header "HEIC, whole process, ms (native)" "peer"
  ours=$(best_ms "$runs" env QUOR_HOST_BACKEND=native "$program" -i "$work/phone.heic" -o "$work/h.jpg" \
    -outputWidth 512 -quality 90)
  if vips -l 2>/dev/null | grep heifload >/dev/null; then  # not -q: vips would end on a broken pipe
    theirs=$(best_ms "$runs" vipsthumbnail "$work/phone.heic" -s 512 -o "$work/h.jpg[Q=90]")
    row "HEIC 4032x3024 -> 512 wide JPEG (vipsthumbnail; <= 1.0)" "$ours" "$theirs"
  else
    theirs=$(best_ms "$runs" sh -c "heif-convert -q 90 '$work/phone.heic' '$work/hc.jpg' && \
      QUOR_HOST_BACKEND=native '$program' -i '$work/hc.jpg' -o '$work/h.jpg' -outputWidth 512 -quality 90")
    row "HEIC 4032x3024 -> 512 wide JPEG (heif-convert + ours; <= 1.0)" "$ours" "$theirs"
  fi
fi

echo
echo "Targets on the native medians: spread (median / best) <= 1.3; the ratios named in each case;"
echo "peak memory <= 1.0 x vipsthumbnail's (<= 1.5 on the 6000x4000 thumbnails)."
