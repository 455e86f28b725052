#!/usr/bin/env python3
"""Resizes every image of a folder with quor, one Dask task per image.

    dask_resize_folder.py <input folder> <output folder> <width> [--height H] [--workers N]

Images (PNG, PPM/PGM, BMP, TIFF, JPEG; 8-bit gray or RGB, 16-bit gray) are
read and written with Pillow under their own names. The tasks run on Dask's
local process scheduler, one image per task, so every core works; to spread
them over several machines, connect a dask.distributed Client to a cluster
before compute() (the tasks stay the same). A file that cannot be resized is
named on stderr and the exit code is 1; the other files are still written.
"""
import argparse
import pathlib
import sys

import dask
import numpy as np
from PIL import Image

SUFFIXES = {".png", ".ppm", ".pgm", ".bmp", ".tif", ".tiff", ".jpg", ".jpeg"}


def resize_file(source, destination, width, height):
    """Runs in a worker process: resizes one file; returns an error text or None."""
    import quor

    try:
        with Image.open(source) as image:
            if image.mode.startswith("I"):  # 16-bit gray, read by Pillow as 32-bit integers
                pixels = np.asarray(image)
                if pixels.min() < 0 or pixels.max() > 65535:
                    return f"{source.name}: samples beyond 16 bits"
                pixels = pixels.astype(np.uint16)
            else:
                pixels = np.asarray(image if image.mode in ("L", "RGB") else image.convert("RGB"))
        Image.fromarray(quor.resize(pixels, width, height)).save(destination)
    except (OSError, quor.Error) as error:
        return f"{source.name}: {error}"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input", type=pathlib.Path)
    parser.add_argument("output", type=pathlib.Path)
    parser.add_argument("width", type=int)
    parser.add_argument("--height", type=int, default=None, help="default: keep the aspect ratio")
    parser.add_argument("--workers", type=int, default=None, help="default: one per core")
    args = parser.parse_args()
    if not args.input.is_dir():
        parser.error(f"{args.input} is not a folder")
    if args.output.resolve() == args.input.resolve():
        parser.error("the output folder must not be the input folder (the images would be replaced)")

    sources = sorted(p for p in args.input.iterdir() if p.suffix.lower() in SUFFIXES)
    args.output.mkdir(parents=True, exist_ok=True)
    tasks = [dask.delayed(resize_file)(p, args.output / p.name, args.width, args.height) for p in sources]
    errors = [e for e in dask.compute(*tasks, scheduler="processes", num_workers=args.workers) if e]
    for error in errors:
        print(error, file=sys.stderr)
    print(f"resized {len(sources) - len(errors)} of {len(sources)} images into {args.output}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
