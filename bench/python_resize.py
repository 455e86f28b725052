#!/usr/bin/env python3
"""quor.resize against its peers, in one run, on the same photo-like array:
a 4000 x 3000 x 3 uint8 image to 1024 wide, against Pillow's
Image.resize(..., LANCZOS) and, when OpenCV's Python module is there
(python3-opencv), cv2.resize(..., INTER_LANCZOS4). Each figure is the best
of --runs calls after one warm-up call; ratios are quor / peer (below 1 we
are faster).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_resize.py [--runs N]
"""
import argparse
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    image = photo(3000, 4000)
    width, height = 1024, round(3000 * 1024 / 4000)
    figures = {"quor.resize": best(lambda: quor.resize(image, width), args.runs)}
    pil = Image.fromarray(image)
    figures["Pillow LANCZOS"] = best(lambda: pil.resize((width, height), Image.LANCZOS), args.runs)
    try:
        import cv2
        figures["cv2 INTER_LANCZOS4"] = best(lambda: cv2.resize(image, (width, height),
                                                               interpolation=cv2.INTER_LANCZOS4), args.runs)
    except ImportError:
        print("cv2 not found (python3-opencv): its figure is left out")
    print(f"4000x3000x3 uint8 to {width}x{height}, best of {args.runs}")
    for name, seconds in figures.items():
        ratio = "" if name == "quor.resize" else f"   quor / peer = {figures['quor.resize'] / seconds:.2f}"
        print(f"  {name:20s} {seconds * 1000:8.1f} ms{ratio}")


if __name__ == "__main__":
    main()
