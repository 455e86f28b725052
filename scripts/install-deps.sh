#!/usr/bin/env bash
# Installs every system package that building and testing quor_resize need.
# Idempotent: when everything is present it only checks and returns.
# The CUDA toolkit (nvcc) is not a package here: it is needed only for the
# CUDA build and comes with the machine.
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  libgtest-dev libgmock-dev      # GoogleTest
  libbenchmark-dev               # Google Benchmark
  libboost-context-dev           # fibers of the host kernel engine
  libhwy-dev libtbb-dev          # native executor: Highway vectors, oneTBB threads
  libtiff-dev                    # TIFF input
  libspng-dev zlib1g-dev         # PNG input and output (zlib: the deflate strategy of the writer)
  libturbojpeg0-dev libjpeg62-turbo-dev  # JPEG input and output (libjpeg-turbo: TurboJPEG, and libjpeg for streamed, scaled reads)
  liblcms2-dev                   # Little CMS: colour profile conversion (-toSRGB)
  libavif-dev libheif-dev        # AVIF input and output (libavif with Debian's AV1 codecs), HEIC/HEIF input (libheif)
  libavif-bin libheif-examples   # avifenc and heif-enc: independent AVIF and HEIC writers for the tests
  libwebp-dev libgif-dev         # WebP input and output (libwebp, its demux and mux), GIF input (giflib)
  webp                           # cwebp, dwebp, webpmux: reference WebP encoder and decoder for the tests and bench/compare.sh
  libtiff-tools netpbm           # independent readers for the image file round-trip tests
  python3-pil libjpeg-turbo-progs  # Pillow and djpeg: independent PNG and JPEG writers and readers for the tests
  clang libclang-rt-dev          # libFuzzer for the image file fuzz targets
  python3-dev pybind11-dev       # the Python module quor in the build tree (the wheel takes pybind11 from PyPI)
  python3-numpy python3-pytest   # its tests (run with /usr/bin/python3)
  python3-dask python3-distributed  # quor.dask and its LocalCluster tests
  python3-venv python3-pip       # scripts/wheel.sh: building and repairing the wheel in a virtual environment
  libvips-tools time             # bench/compare.sh: the peer tool, peak memory (with python3-pil, python3-numpy)
  python3-opencv                 # bench/python_resize.py: cv2.resize, the peer of quor.resize
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
