"""quor.resize: shapes and dtypes, the program's bytes, refusals, threads."""
import concurrent.futures
import os
import pathlib
import re
import subprocess

import numpy as np
import pytest

import quor

ROOT = pathlib.Path(__file__).resolve().parents[2]
PROGRAM = pathlib.Path(os.environ.get("QUOR_RESIZE", ROOT / "build" / "quor_resize"))


def test_version_is_the_sdks():
    header = (ROOT / "include" / "quorsdk.h").read_text()
    parts = [re.search(rf"#define QUOR_VERSION_{part} ([0-9]+)", header).group(1) for part in ("MAJOR", "MINOR", "PATCH")]
    assert quor.__version__ == ".".join(parts)


def noise(shape, dtype, seed=0):
    """Samples over the whole range: ringing and clamping show up at once."""
    return np.random.default_rng(seed).integers(0, np.iinfo(dtype).max, shape, dtype=dtype, endpoint=True)


def write_ppm(path, image):
    height, width, _ = image.shape
    path.write_bytes(b"P6\n%d %d\n255\n" % (width, height) + image.tobytes())


def read_ppm(path):
    magic, width, height, maxval, pixels = path.read_bytes().split(maxsplit=4)
    assert (magic, maxval) == (b"P6", b"255")
    return np.frombuffer(pixels, np.uint8).reshape(int(height), int(width), 3)


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16])
@pytest.mark.parametrize("channels", [(), (3,)])
def test_shapes_and_dtypes(dtype, channels):
    image = noise((83, 131) + channels, dtype)
    kept = quor.resize(image, 64)  # 83 * 64 / 131 = 40.55
    stretched = quor.resize(image, 37, height=50)
    assert (kept.shape, kept.dtype) == ((41, 64) + channels, dtype)
    assert (stretched.shape, stretched.dtype) == ((50, 37) + channels, dtype)

    # The weights sum to one: a single value, the largest included, stays exact.
    level = np.iinfo(dtype).max - 3
    flat = quor.resize(np.full((83, 131) + channels, level, dtype), 200, 45)
    assert np.all(flat == level)


def test_derived_height_rounded_down():
    # 75 * 64 / 113 = 42.48: the height shrinks by 1.786, more than the width's 1.766.
    assert quor.resize(noise((75, 113, 3), np.uint8), 64).shape == (42, 64, 3)


@pytest.mark.parametrize("view", [
    lambda image: image[:, ::-1],          # mirrored: copied
    lambda image: image[::-1],             # rows upwards: copied
    lambda image: image[..., ::-1],        # channels reversed: copied
    lambda image: image[3:68, 5:84],       # a crop: read in place, rows farther apart
    lambda image: image[::2, 1:],          # every other row, in place
    lambda image: image[:, :, 1],          # one channel of three: copied
])
def test_any_strides_give_the_contiguous_result(view):
    image = noise((70, 90, 3), np.uint8, seed=1)
    viewed = view(image)
    np.testing.assert_array_equal(quor.resize(viewed, 45), quor.resize(np.ascontiguousarray(viewed), 45))
    assert image.flags.writeable and np.array_equal(image, noise((70, 90, 3), np.uint8, seed=1))


@pytest.mark.parametrize("width,height", [(60, None), (200, None), (48, 40), (113, 75)])
def test_same_bytes_as_the_program(tmp_path, width, height):
    """Shrink, enlarge, stretch and the kept size, through quor_resize and a PPM file."""
    image = noise((75, 113, 3), np.uint8, seed=width)
    write_ppm(tmp_path / "in.ppm", image)
    command = [PROGRAM, "-i", tmp_path / "in.ppm", "-o", tmp_path / "out.ppm", "-outputWidth", str(width)]
    if height is not None:
        command += ["-outputHeight", str(height)]
    subprocess.run(command, check=True, capture_output=True)
    np.testing.assert_array_equal(quor.resize(image, width, height), read_ppm(tmp_path / "out.ppm"))


GRAY = np.zeros((64, 64), np.uint8)


@pytest.mark.parametrize(
    "image,width,height,status,reason",
    [
        (GRAY.astype(np.float32), 32, None, "QUOR_UNSUPPORTED_SURFACE", "image dtype float32 is neither uint8 nor uint16"),
        (GRAY.astype(">u2"), 32, None, "QUOR_UNSUPPORTED_SURFACE", "image dtype >u2 is neither uint8 nor uint16"),
        (np.zeros((64, 64, 5), np.uint8), 32, None, "QUOR_UNSUPPORTED_SURFACE",
         "image shape (64, 64, 5) is none of H x W, H x W x 2, H x W x 3 and H x W x 4"),
        (np.zeros(64, np.uint8), 32, None, "QUOR_UNSUPPORTED_SURFACE", "image shape (64,) is none of"),
        (np.zeros((2, 64, 64), np.uint8), 32, None, "QUOR_UNSUPPORTED_SURFACE", "image shape (2, 64, 64) is none of"),
        # The SDK's reasons (quorGetLastError).
        (GRAY, 0, None, "QUOR_INVALID_VALUE", "output width 0 is below the minimum of 1"),
        (GRAY, -5, None, "QUOR_INVALID_VALUE", "output width -5 is negative"),
        (GRAY, 64, 0, "QUOR_INVALID_VALUE", "output height 0 is below the minimum of 1"),
        (np.zeros((0, 64), np.uint8), 64, None, "QUOR_INVALID_VALUE", "input height 0 is below the minimum of 1"),
        (GRAY, 70000, None, "QUOR_INVALID_SIZE", "output width 70000 is above the maximum of 65535"),
        (GRAY, 64, 65536, "QUOR_INVALID_SIZE", "output height 65536 is above the maximum of 65535"),
        (GRAY, 2**32, None, "QUOR_INVALID_SIZE", "output width 4294967296 does not fit 32 bits"),
    ],
)
def test_refusals_name_the_status_and_the_reason(image, width, height, status, reason):
    with pytest.raises(quor.Error) as raised:
        quor.resize(image, width, height)
    error = raised.value
    assert isinstance(error, ValueError)
    assert error.status == status
    assert error.reason.startswith(reason)
    assert str(error) == f"{status}: {error.reason}"


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16])
@pytest.mark.parametrize("channels", [(), (3,)])
def test_fits_place_the_stretch_of_their_scaled_size(dtype, channels):
    """inside is the stretch to its size, pad that stretch on the background, cover the centre of a larger one."""
    image = noise((49, 75) + channels, dtype, seed=3)
    inside = quor.resize(image, 64, 64, fit="inside")
    np.testing.assert_array_equal(inside, quor.resize(image, 64, 42))  # 49 * 64 / 75 = 41.8
    np.testing.assert_array_equal(quor.resize(image, height=42), inside)

    top = np.iinfo(dtype).max
    background = (top, top // 3, 7)
    pad = quor.resize(image, 64, 64, fit="pad", background=background)
    assert pad.shape == (64, 64) + channels
    np.testing.assert_array_equal(pad[11:53], inside)
    expected = np.array(background[:3] if channels else background[0], dtype)
    assert np.all(pad[:11] == expected) and np.all(pad[53:] == expected)

    cover = quor.resize(image, 40, 40, fit="cover")  # scaled to 61 x 40, 10 columns cropped on the left
    assert cover.shape == (40, 40) + channels
    np.testing.assert_array_equal(cover, quor.resize(image, 61, 40)[:, 10:50])


@pytest.mark.parametrize(
    "kwargs,status,reason",
    [
        ({}, "QUOR_INVALID_VALUE", "output width and height are both 0: at least one is needed"),
        ({"width": 64, "height": 64, "fit": "fill"}, "QUOR_INVALID_VALUE",
         "fit 'fill' is none of stretch, inside, cover and pad"),
        ({"width": 64, "height": 64, "fit": "pad", "background": (0, 256, 0)}, "QUOR_INVALID_VALUE",
         "background value 256 is above the largest sample 255 of RGB8"),
        ({"width": 64, "height": 64, "fit": "pad", "background": (0, -1, 0)}, "QUOR_INVALID_VALUE",
         "background value -1 is outside the range 0 to 65535"),
        ({"width": 0}, "QUOR_INVALID_VALUE", "output width 0 is below the minimum of 1"),
    ],
)
def test_fit_refusals(kwargs, status, reason):
    with pytest.raises(quor.Error) as raised:
        quor.resize(np.zeros((48, 64, 3), np.uint8), **kwargs)
    assert (raised.value.status, raised.value.reason) == (status, reason)


@pytest.mark.parametrize(
    "shape,width,height,result",
    [
        ((40, 1620), 40, 32, (32, 40)),  # shrinking by 40.5, once refused
        ((300, 400, 3), 1, None, (1, 1, 3)),  # by 400
        ((1, 1), 64, None, (64, 64)),
        ((1, 200), 99, None, (1, 99)),  # a derived height of 0.495 keeps a row
        ((3, 2, 3), 5, 7, (7, 5, 3)),
    ],
)
def test_any_scale_factor(shape, width, height, result):
    image = np.full(shape, 77, np.uint8)
    resized = quor.resize(image, width, height)
    assert resized.shape == result
    assert (resized == 77).all()  # a constant image stays constant


def test_threads_at_once():
    images = [noise((90 + i, 120 + 3 * i) + ((3,) if i % 2 else ()), [np.uint8, np.uint16][i % 3 == 0], i)
              for i in range(6)]
    expected = [quor.resize(image, 64) for image in images]
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        results = list(pool.map(lambda image: quor.resize(image, 64), images * 4))
        refusals = list(pool.map(lambda _: pytest.raises(quor.Error, quor.resize, GRAY, 0), range(6)))
    for result, want in zip(results, expected * 4):
        np.testing.assert_array_equal(result, want)
    assert all(r.value.status == "QUOR_INVALID_VALUE" for r in refusals)


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16])
@pytest.mark.parametrize("channels", [2, 4])
def test_alpha_shapes_keep_their_channels(dtype, channels):
    top = np.iinfo(dtype).max
    flat = np.full((49, 75, channels), top - 5, dtype)
    resized = quor.resize(flat, 30)
    assert (resized.shape, resized.dtype) == ((20, 30, channels), dtype)
    assert np.all(resized == top - 5)


@pytest.mark.parametrize("channels", [2, 4])
def test_transparent_pixels_do_not_bleed(channels):
    """Opaque dark pixels beside fully transparent bright ones: the bright colour never shows."""
    image = np.zeros((40, 80, channels), np.uint8)
    image[:, 40:, :-1] = 255  # bright, but transparent
    image[:, :40, -1] = 255   # dark and opaque
    resized = quor.resize(image, 20)
    assert np.all(resized[..., :-1][resized[..., -1] > 0] == 0)
