#!/usr/bin/env python3
"""quor.resize against its peers, in one run, on the same photo-like array:
a 4000 x 3000 x 3 uint8 image to 1024 wide, against Pillow's
Image.resize(..., LANCZOS) and, when OpenCV's Python module is there
(python3-opencv), cv2.resize(..., INTER_LANCZOS4). Each figure is the best
of --runs calls after one warm-up call; ratios are quor / peer (below 1 we
are faster). With QUOR_RESIZE naming the program, the SDK's steady resize of
the same image is measured too (the program's fastest of --runs repeats,
without transfers), so that the cost of the call around it shows.

On a shared machine the load changes within seconds, so the measurements run
interleaved, --rounds times one after the other: each figure is the best of
all its rounds, and each ratio is also given as the median of its rounds'
ratios (both sides of a round measured within the same few seconds).

    PYTHONPATH=build/python QUOR_RESIZE=build/quor_resize /usr/bin/python3 bench/python_resize.py [--runs N] [--rounds N]
"""
import argparse
import os
import re
import statistics
import subprocess
import tempfile
import time

import numpy as np
from PIL import Image

import quor


def photo(height, width):
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    base = np.stack([x / width, y / height, 0.5 + 0.5 * np.sin(x / 37.0) * np.cos(y / 53.0)], axis=-1) * 220
    noise = np.random.default_rng(1).normal(0, 12, (height, width, 3))
    return np.clip(base + noise, 0, 255).astype(np.uint8)


def best(call, runs):
    call()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)


def write_ppm(image, path):
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (image.shape[1], image.shape[0]) + image.tobytes())


def sdk_steady(program, source, folder, width, runs):
    """The program's fastest resize of the PPM source, in seconds."""
    report = subprocess.run([program, "-i", source, "-o", os.path.join(folder, "out.ppm"), "-outputWidth", str(width),
                             "-info", "-repeat", str(runs)], capture_output=True, text=True, check=True).stdout
    return float(re.search(r"excluding host-to-device.*min = ([0-9.]+) ms", report).group(1)) / 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    image = photo(3000, 4000)
    width, height = 1024, round(3000 * 1024 / 4000)
    pil = Image.fromarray(image)
    calls = {"quor.resize": lambda: quor.resize(image, width),
             "Pillow LANCZOS": lambda: pil.resize((width, height), Image.LANCZOS)}
    try:
        import cv2
        calls["cv2 INTER_LANCZOS4"] = lambda: cv2.resize(image, (width, height), interpolation=cv2.INTER_LANCZOS4)
    except ImportError:
        print("cv2 not found (python3-opencv): its figure is left out")
    program = os.environ.get("QUOR_RESIZE")
    steady = "SDK steady resize"
    rounds = []
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.ppm")
        if program:
            write_ppm(image, source)
        for _ in range(args.rounds):
            figures = {name: best(call, args.runs) for name, call in calls.items()}
            if program:
                figures[steady] = sdk_steady(program, source, folder, width, args.runs)
            rounds.append(figures)
    figures = {name: min(r[name] for r in rounds) for name in rounds[0]}
    ours = figures["quor.resize"]
    print(f"4000x3000x3 uint8 to {width}x{height}, best of {args.runs} calls, best of {args.rounds} interleaved rounds "
          f"(ratio: of the bests; median of the rounds' ratios)")
    for name, seconds in figures.items():
        if name == "quor.resize":
            print(f"  {name:20s} {seconds * 1000:8.1f} ms")
            continue
        median = statistics.median(r["quor.resize"] / r[name] for r in rounds)
        label = "quor.resize / it" if name == steady else "quor / peer"
        print(f"  {name:20s} {seconds * 1000:8.1f} ms   {label} = {ours / seconds:.2f}; median {median:.2f}")
    if not program:
        print("QUOR_RESIZE not set: the SDK's steady resize is left out")


if __name__ == "__main__":
    main()
