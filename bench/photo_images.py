"""Writes photo-like test images for bench/compare.sh: smooth gradients and
soft shapes with a little sensor noise, so that a resampling filter sees both
flat areas and fine detail.

usage: photo_images.py <folder>

Writes into the folder (binary PNM, samples big-endian as the format says):
  rgb8.ppm    4000 x 3000, 8-bit colour (P6)
  gray8.ppm   4000 x 3000, 8-bit gray (P5)
  rgb16.ppm   4000 x 3000, 16-bit colour (P6, maxval 65535)
  gray16.ppm  4000 x 3000, 16-bit gray (P5, maxval 65535)
  small.ppm   1024 x 768, 8-bit colour, the source of the enlargement
  photo.jpg   6000 x 4000, 8-bit colour JPEG at quality 90, a camera photo
  huge.ppm    8000 x 6000, 8-bit colour (P6), shrunk to a thumbnail
  photo4k.jpg, photo4k.png  rgb8.ppm's image as JPEG (quality 90) and PNG
  small.jpg   small.ppm's image as JPEG (quality 90)
"""

import os
import sys

import numpy as np
from PIL import Image


def photo(width, height, seed, rows=None, rng=None):
    """Three channels of floats in [0, 1]; with rows (a range), only those
    rows of the image, their noise drawn from rng."""
    rng = rng if rng is not None else np.random.default_rng(seed)
    rows = rows if rows is not None else range(height)
    y, x = np.mgrid[rows.start:rows.stop, 0:width].astype(np.float32)
    x /= width
    y /= height
    channels = []
    for c in range(3):
        sky = 0.35 + 0.3 * y + 0.1 * np.sin(2.0 * np.pi * (x * (1.5 + c) + 0.3 * c))
        hills = 0.2 * np.sin(9.0 * x + 4.0 * y + c) * np.cos(5.0 * y - 2.0 * x)
        disc = np.exp(-(((x - 0.6 - 0.05 * c) ** 2) + (y - 0.4) ** 2) / 0.02)
        channels.append(sky + hills + 0.25 * disc)
    image = np.stack(channels, axis=-1)
    image += rng.normal(0.0, 0.02, image.shape).astype(np.float32)
    return np.clip(image, 0.0, 1.0)


def write_pnm(path, samples, maxval):
    """samples: height x width (gray) or height x width x 3 (colour)."""
    magic = b"P5" if samples.ndim == 2 else b"P6"
    height, width = samples.shape[:2]
    dtype = ">u2" if maxval > 255 else "u1"
    with open(path, "wb") as out:
        out.write(b"%s\n%d %d\n%d\n" % (magic, width, height, maxval))
        out.write(np.round(samples * maxval).astype(dtype).tobytes())


def photo_bands(width, height, seed, band=500):
    """The 8-bit samples of a photo, band of rows after band, so that a large
    one never needs its floats whole."""
    rng = np.random.default_rng(seed)
    for top in range(0, height, band):
        rows = range(top, min(top + band, height))
        yield np.round(photo(width, height, seed, rows, rng) * 255).astype("u1")


def write_large_ppm(path, width, height, seed):
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height))
        for samples in photo_bands(width, height, seed):
            out.write(samples.tobytes())


def write_jpeg(path, width, height, seed, quality):
    samples = np.concatenate(list(photo_bands(width, height, seed)))
    Image.fromarray(samples, "RGB").save(path, quality=quality)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    big = photo(4000, 3000, 1)
    gray = big @ np.array([0.299, 0.587, 0.114], dtype=np.float32)
    write_pnm(os.path.join(folder, "rgb8.ppm"), big, 255)
    write_pnm(os.path.join(folder, "gray8.ppm"), gray, 255)
    write_pnm(os.path.join(folder, "rgb16.ppm"), big, 65535)
    write_pnm(os.path.join(folder, "gray16.ppm"), gray, 65535)
    small = photo(1024, 768, 2)
    write_pnm(os.path.join(folder, "small.ppm"), small, 255)
    write_jpeg(os.path.join(folder, "photo.jpg"), 6000, 4000, 3, 90)
    write_large_ppm(os.path.join(folder, "huge.ppm"), 8000, 6000, 4)
    # The single-image cases of other file types, on the same pictures.
    big8 = Image.fromarray(np.round(big * 255).astype("u1"), "RGB")
    big8.save(os.path.join(folder, "photo4k.jpg"), quality=90)
    big8.save(os.path.join(folder, "photo4k.png"))
    Image.fromarray(np.round(small * 255).astype("u1"), "RGB").save(os.path.join(folder, "small.jpg"), quality=90)


if __name__ == "__main__":
    main()
