"""examples/dask_resize_folder.py on a small folder, with Dask's local process scheduler."""
import pathlib
import subprocess
import sys

import numpy as np
from PIL import Image

import quor

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "dask_resize_folder.py"


def test_resizes_every_image_of_the_folder(tmp_path):
    rng = np.random.default_rng(7)
    images = {
        "a.png": rng.integers(0, 256, (70, 100, 3), np.uint8),
        "b.ppm": rng.integers(0, 256, (64, 64, 3), np.uint8),
        "c.png": rng.integers(0, 256, (80, 90), np.uint8),
        "d.png": rng.integers(0, 65536, (96, 96), np.uint16),
    }
    source, output = tmp_path / "in", tmp_path / "out"
    source.mkdir()
    for name, pixels in images.items():
        Image.fromarray(pixels).save(source / name)
    (source / "notes.txt").write_text("not an image")
    (source / "broken.png").write_bytes((source / "a.png").read_bytes()[:200])  # cut short

    run = subprocess.run([sys.executable, EXAMPLE, source, output, "48", "--workers", "2"],
                         capture_output=True, text=True)

    assert run.returncode == 1
    assert "broken.png: " in run.stderr
    assert f"resized 4 of 5 images into {output}" in run.stdout
    assert sorted(p.name for p in output.iterdir()) == sorted(images)
    for name, pixels in images.items():
        with Image.open(output / name) as result:
            np.testing.assert_array_equal(np.asarray(result), quor.resize(pixels, 48))


def test_refuses_to_write_over_its_input(tmp_path):
    Image.fromarray(np.zeros((64, 64), np.uint8)).save(tmp_path / "a.png")
    run = subprocess.run([sys.executable, EXAMPLE, tmp_path, tmp_path / ".", "48"], capture_output=True, text=True)
    assert run.returncode == 2 and "must not be the input folder" in run.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a.png"]
