"""quor.dask on a real LocalCluster of 2 worker processes: the program's bytes, skipped files, frames."""
import os
import pathlib
import subprocess
import sys

import dask.array as da
import distributed
import numpy as np
import pytest
from PIL import Image

import quor
from quor.dask import resize_array, resize_files

ROOT = pathlib.Path(__file__).resolve().parents[2]
PROGRAM = pathlib.Path(os.environ.get("QUOR_RESIZE", ROOT / "build" / "quor_resize"))
EXAMPLE = ROOT / "examples" / "dask_resize_folder.py"


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        yield client


@pytest.fixture
def photos(tmp_path):
    """Four images (a JPEG large enough to be decoded at a reduced size) and a damaged JPEG."""
    rng = np.random.default_rng(11)
    folder = tmp_path / "photos"
    folder.mkdir()
    y, x = np.mgrid[0:600, 0:800]
    smooth = np.stack([x * 255 // 800, y * 255 // 600, (x ^ y) & 255], axis=-1).astype(np.uint8)
    Image.fromarray(smooth).save(folder / "large.jpg", quality=90)
    for index in range(3):
        Image.fromarray(rng.integers(0, 256, (90 + index, 120, 3), np.uint8)).save(folder / f"small{index}.jpg")
    (folder / "damaged.jpg").write_bytes((folder / "large.jpg").read_bytes()[:500])
    return folder


def program_bytes(source, destination, width):
    subprocess.run([PROGRAM, "-i", source, "-o", destination, "-outputWidth", str(width)], check=True,
                   capture_output=True)
    return destination.read_bytes()


def test_resize_files_gives_the_programs_bytes_and_skips_the_damaged(tmp_path, photos, client):
    out = tmp_path / "thumbs"  # made by the tasks
    summary = resize_files(str(photos / "*.jpg"), str(out / "%s.jpg"), 100, client=client)

    names = ["large", "small0", "small1", "small2"]
    assert sorted(summary.resized) == [str(out / f"{name}.jpg") for name in names]
    assert [(pathlib.Path(source).name, "damaged.jpg:" in reason) for source, reason in summary.skipped] == [
        ("damaged.jpg", True)]
    assert sorted(p.name for p in out.iterdir()) == [f"{name}.jpg" for name in names]  # no temporary left
    for name in names:
        assert (out / f"{name}.jpg").read_bytes() == program_bytes(photos / f"{name}.jpg", tmp_path / "p.jpg", 100)


def test_one_output_name_for_two_inputs_is_refused(tmp_path, photos, client):
    with pytest.raises(ValueError, match="gives two inputs the same output name"):
        resize_files([photos / "small0.jpg", photos / "small1.jpg"], str(tmp_path / "same.png"), 50, client=client)
    assert not (tmp_path / "same.png").exists()


@pytest.mark.parametrize("shape,dtype", [((5, 40, 60), np.uint16), ((4, 30, 50, 3), np.uint8)])
def test_resize_array_resizes_each_frame(client, shape, dtype):
    stack = np.random.default_rng(3).integers(0, np.iinfo(dtype).max, shape, dtype=dtype)
    resized = resize_array(da.from_array(stack, chunks=(2,) + shape[1:]), 25, 20, fit="cover")
    assert resized.shape == (shape[0], 20, 25) + shape[3:]
    computed = client.compute(resized).result()
    for frame, result in zip(stack, computed):
        np.testing.assert_array_equal(result, quor.resize(frame, 25, 20, fit="cover"))


def test_command_line_on_a_local_cluster(tmp_path, photos):
    out = tmp_path / "cli"
    out.mkdir()
    run = subprocess.run([sys.executable, "-m", "quor.dask", "--local", "2", str(photos / "small*.jpg"),
                          str(out / "%s.png"), "64"], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "resized 3 of 3 files" in run.stdout
    for index in range(3):
        expected = program_bytes(photos / f"small{index}.jpg", tmp_path / "p.png", 64)
        assert (out / f"small{index}.png").read_bytes() == expected


def test_folder_example(tmp_path, photos):
    out = tmp_path / "example"
    run = subprocess.run([sys.executable, EXAMPLE, photos, out, "48", "--workers", "2"], capture_output=True,
                         text=True)
    assert run.returncode == 1
    assert "damaged.jpg: " in run.stderr
    assert f"resized 4 of 5 images into {out}" in run.stdout
    assert sorted(p.name for p in out.iterdir()) == ["large.jpg", "small0.jpg", "small1.jpg", "small2.jpg"]
    run = subprocess.run([sys.executable, EXAMPLE, photos, photos / ".", "48"], capture_output=True, text=True)
    assert run.returncode == 2 and "must not be the input folder" in run.stderr
