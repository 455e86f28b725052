#!/usr/bin/env python3
"""Makes thumbnails of every image of a folder on a Dask cluster, with quor.dask.

    dask_resize_folder.py <input folder> <output folder> <width> [--scheduler tcp://HOST:8786 | --workers N]

Each image (PNG, JPEG, TIFF, BMP, PPM/PGM) becomes one task that runs
quor.thumbnail(), the quor_resize program's pipeline, and writes the result
under the image's name. Without --scheduler a LocalCluster of N worker
processes is started. With a scheduler, both folders must be on storage that
every worker sees under the same paths. A file that cannot be resized is
named on stderr and the exit code is 1; the other files are still written.
"""
import argparse
import pathlib
import sys

from distributed import Client, LocalCluster

from quor.dask import resize_files

SUFFIXES = {".png", ".ppm", ".pgm", ".bmp", ".tif", ".tiff", ".jpg", ".jpeg"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input", type=pathlib.Path)
    parser.add_argument("output", type=pathlib.Path)
    parser.add_argument("width", type=int)
    parser.add_argument("--scheduler", help="a running scheduler's address; default: a LocalCluster")
    parser.add_argument("--workers", type=int, default=2, help="worker processes of the LocalCluster")
    args = parser.parse_args()
    if not args.input.is_dir():
        parser.error(f"{args.input} is not a folder")
    if args.output.resolve() == args.input.resolve():
        parser.error("the output folder must not be the input folder (the images would be replaced)")
    args.output.mkdir(parents=True, exist_ok=True)

    sources = sorted(p.resolve() for p in args.input.iterdir() if p.suffix.lower() in SUFFIXES)
    suffixes = sorted({p.suffix for p in sources})
    cluster = None if args.scheduler else LocalCluster(n_workers=args.workers, threads_per_worker=1)
    skipped = []
    with Client(args.scheduler or cluster) as client:
        # Each result keeps its input's name: "%s" is the name without its extension.
        for suffix in suffixes:
            group = [p for p in sources if p.suffix == suffix]
            summary = resize_files(group, f"{args.output.resolve()}/%s{suffix}", args.width, client=client)
            skipped += summary.skipped
    if cluster is not None:
        cluster.close()
    for source, reason in skipped:
        print(f"{pathlib.Path(source).name}: {reason}", file=sys.stderr)
    print(f"resized {len(sources) - len(skipped)} of {len(sources)} images into {args.output}")
    return 1 if skipped else 0


if __name__ == "__main__":
    sys.exit(main())
