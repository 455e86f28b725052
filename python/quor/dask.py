"""quor on a Dask cluster: one task per file, or one task per frame of a stack.

    python -m quor.dask (--scheduler tcp://HOST:8786 | --local N) "photos/*.jpg" "thumbs/%s.jpg" 256 [--height H]

resize_files() runs quor.thumbnail() for each file on the workers of a
distributed.Client; resize_array() resizes the frames of a dask array. The
files must be on storage that every worker sees under the same paths.
Needs dask and distributed (`pip install quor-resize[dask]`).
"""
import argparse
import dataclasses
import glob
import os
import sys
import uuid
from typing import List, Tuple

import numpy as np

import quor


@dataclasses.dataclass
class Summary:
    """What resize_files() did: the outputs written, and the inputs skipped with their reasons."""
    resized: List[str] = dataclasses.field(default_factory=list)
    skipped: List[Tuple[str, str]] = dataclasses.field(default_factory=list)


def output_name(pattern, source):
    """pattern with every "%s" replaced by the name of source without its folder and extension."""
    return pattern.replace("%s", os.path.splitext(os.path.basename(source))[0])


def thumbnail_file(source, destination, width, height=None, fit="inside", quality=90, strip=False):
    """One task: quor.thumbnail() into a temporary name beside destination, then
    renamed into place, so that a task retried after a lost worker leaves no
    partial file. Returns None, or the reason the file was skipped."""
    folder, name = os.path.split(destination)
    stem, extension = os.path.splitext(name)
    os.makedirs(folder or os.curdir, exist_ok=True)
    temporary = os.path.join(folder, f".{stem}.{uuid.uuid4().hex}.part{extension}")
    try:
        quor.thumbnail(source, temporary, width, height, fit=fit, quality=quality, strip=strip)
        os.replace(temporary, destination)
    except (OSError, ValueError) as error:
        return str(error)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)
    return None


def _sources(paths_or_glob):
    if isinstance(paths_or_glob, (str, os.PathLike)):
        return sorted(glob.glob(os.fspath(paths_or_glob)))
    return [os.fspath(path) for path in paths_or_glob]


def resize_files(paths_or_glob, out_pattern, width, height=None, fit="inside", quality=90, strip=False,
                 client=None):
    """Resizes files on a Dask cluster, one task per file, as quor_resize would.

    paths_or_glob: a glob pattern ("photos/*.jpg") or a list of paths.
    out_pattern: the output path, "%s" standing for each input's name without
        its folder and extension ("thumbs/%s.jpg"); missing folders are made.
    width, height, fit, quality, strip: as for quor.thumbnail().
    client: a distributed.Client; None takes the default one (the last made).

    Returns a Summary: the outputs written, and each input skipped with its
    reason (a damaged or unreadable file). Two inputs of one output name are
    refused before anything runs.
    """
    from distributed import default_client

    sources = _sources(paths_or_glob)
    destinations = [output_name(out_pattern, source) for source in sources]
    if len(set(destinations)) != len(destinations):
        raise ValueError(f"out_pattern {out_pattern!r} gives two inputs the same output name")
    client = client if client is not None else default_client()
    futures = [client.submit(thumbnail_file, source, destination, width, height, fit, quality, strip,
                             key=f"quor-thumbnail-{uuid.uuid4().hex}", pure=False)
               for source, destination in zip(sources, destinations)]
    summary = Summary()
    for source, destination, reason in zip(sources, destinations, client.gather(futures)):
        if reason is None:
            summary.resized.append(destination)
        else:
            summary.skipped.append((source, reason))
    return summary


def resize_array(stack, width, height=None, fit="stretch", background=(0, 0, 0)):
    """Resizes every frame of a dask array N x H x W [x C] with quor.resize().

    The frames are taken one per chunk along N (the array is rechunked so
    where it is not); the result is a dask array N x h x w [x C] of the same
    dtype, computed when asked.
    """
    import dask.array as da

    if not isinstance(stack, da.Array):
        raise TypeError(f"stack must be a dask array, not {type(stack).__name__}")
    if stack.ndim not in (3, 4):
        raise ValueError(f"stack shape {stack.shape} is neither N x H x W nor N x H x W x C")
    frames, rows, columns = stack.shape[:3]
    if min(frames, rows, columns) == 0:
        raise ValueError(f"stack shape {stack.shape} is empty")
    stack = stack.rechunk({0: 1, 1: -1, 2: -1, **({3: -1} if stack.ndim == 4 else {})})
    # Every frame has the layout of the first; a refused size is refused here, before any task.
    result_width, result_height = quor.result_size(columns, rows, width, height, fit)
    chunks = (1, result_height, result_width) + stack.shape[3:]
    return stack.map_blocks(lambda block: quor.resize(block[0], width, height, fit, background)[None],
                            chunks=chunks, dtype=stack.dtype)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python -m quor.dask", description=__doc__.splitlines()[0])
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", help="address of a running scheduler, e.g. tcp://HOST:8786")
    where.add_argument("--local", type=int, metavar="N", help="start a LocalCluster of N worker processes")
    parser.add_argument("inputs", help='a glob pattern of the inputs, e.g. "photos/*.jpg"')
    parser.add_argument("output", help='the output pattern, "%%s" for the input name, e.g. "thumbs/%%s.jpg"')
    parser.add_argument("width", type=int)
    parser.add_argument("--height", type=int, default=None)
    parser.add_argument("--fit", choices=quor.FITS, default="inside")
    parser.add_argument("--quality", type=int, default=90)
    parser.add_argument("--strip", action="store_true", help="write no colour profile and no Exif block")
    args = parser.parse_args(argv)

    from distributed import Client, LocalCluster

    if args.local is not None:
        if args.local < 1:
            parser.error("--local needs at least 1 worker")
        cluster = LocalCluster(n_workers=args.local, threads_per_worker=1, processes=True)
        client = Client(cluster)
    else:
        cluster, client = None, Client(args.scheduler)
    try:
        summary = resize_files(args.inputs, args.output, args.width, args.height, args.fit, args.quality,
                               args.strip, client=client)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    for source, reason in summary.skipped:
        print(f"skipped {source}: {reason}", file=sys.stderr)
    print(f"resized {len(summary.resized)} of {len(summary.resized) + len(summary.skipped)} files")
    return 1 if summary.skipped else 0


if __name__ == "__main__":
    sys.exit(main())
