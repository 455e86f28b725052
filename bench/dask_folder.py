#!/usr/bin/env python3
"""quor.dask.resize_files on a 2-worker LocalCluster against the program's own
folder mode, in one run, on the same 64 JPEG photos (2000 x 1500, quality 90)
to 256 wide JPEGs. The Dask figure is the call of resize_files on a running
cluster, its scheduling and result gathering included; the cluster's start is
reported beside it. Ratio: Dask's throughput / the program's (at least 0.8 is
the aim).

    PYTHONPATH=build/python /usr/bin/python3 bench/dask_folder.py [build folder]
"""
import pathlib
import subprocess
import sys
import tempfile
import time

import numpy as np
from distributed import Client, LocalCluster
from PIL import Image

from quor.dask import resize_files

COUNT, WIDTH, HEIGHT, RESULT = 64, 2000, 1500, 256


def photos(folder):
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    base = np.stack([x / WIDTH, y / HEIGHT, 0.5 + 0.5 * np.sin(x / 41.0) * np.cos(y / 29.0)], axis=-1) * 220
    rng = np.random.default_rng(5)
    for index in range(COUNT):
        pixels = np.clip(np.roll(base, index * 13, axis=1) + rng.normal(0, 10, base.shape), 0, 255)
        Image.fromarray(pixels.astype(np.uint8)).save(folder / f"img_{index:02d}.jpg", quality=90)


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1] / "build")
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        (work / "in").mkdir(), (work / "program").mkdir(), (work / "dask").mkdir()
        photos(work / "in")

        start = time.perf_counter()
        subprocess.run([build / "quor_resize", "-if", str(work / "in" / "img_*.jpg"), "-o",
                        str(work / "program" / "%s.jpg"), "-maxWidth", str(WIDTH), "-maxHeight", str(HEIGHT),
                        "-outputWidth", str(RESULT), "-quiet"], check=True)
        program = time.perf_counter() - start

        start = time.perf_counter()
        with LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None) as cluster, \
                Client(cluster) as client:
            started = time.perf_counter() - start
            # A warm-up run: the workers import quor before the timed one.
            resize_files(str(work / "in" / "*.jpg"), str(work / "dask" / "%s.jpg"), RESULT, client=client)
            start = time.perf_counter()
            summary = resize_files(str(work / "in" / "*.jpg"), str(work / "dask" / "%s.jpg"), RESULT, client=client)
            dask_time = time.perf_counter() - start
        same = all((work / "dask" / p.name).read_bytes() == p.read_bytes() for p in (work / "program").iterdir())
        print(f"{COUNT} JPEG photos {WIDTH}x{HEIGHT} to {RESULT} wide")
        print(f"  program folder mode       {program:6.2f} s  {COUNT / program:6.1f} files/s")
        print(f"  quor.dask, 2 workers      {dask_time:6.2f} s  {COUNT / dask_time:6.1f} files/s"
              f"  (cluster start {started:.2f} s, {len(summary.resized)} resized, same bytes: {same})")
        print(f"  throughput dask / program {program / dask_time:.2f}")


if __name__ == "__main__":
    main()
