"""quor.read, quor.write and quor.thumbnail: round trips, metadata, orientation, the program's bytes, refusals."""
import io
import os
import pathlib
import subprocess

import numpy as np
import pytest
from PIL import Image

import quor

ROOT = pathlib.Path(__file__).resolve().parents[2]
PROGRAM = pathlib.Path(os.environ.get("QUOR_RESIZE", ROOT / "build" / "quor_resize"))


def noise(shape, dtype, seed=0):
    return np.random.default_rng(seed).integers(0, np.iinfo(dtype).max, shape, dtype=dtype, endpoint=True)


def photo(height, width, seed=0):
    """Smooth colour gradients with some noise: a JPEG of it keeps its structure."""
    y, x = np.mgrid[0:height, 0:width]
    base = np.stack([x * 255 // width, y * 255 // height, (x + y) * 255 // (width + height)], axis=-1)
    return np.clip(base + noise((height, width, 3), np.uint8, seed) // 16, 0, 255).astype(np.uint8)


def exif_with_orientation(orientation):
    """A TIFF-structured Exif block as Pillow writes it into a JPEG, without its "Exif\\0\\0" prefix."""
    exif = Image.Exif()
    exif[0x0112] = orientation
    exif[0x010F] = "quor test camera"
    return exif.tobytes()[6:]


PROFILE = bytes(range(256)) * 3  # written and read back as bytes; no reader converts with it here


@pytest.mark.parametrize("name,image", [
    ("gray.png", noise((33, 47), np.uint8)),
    ("rgb.png", noise((33, 47, 3), np.uint8, 1)),
    ("gray16.png", noise((33, 47), np.uint16, 2)),
    ("rgb16.png", noise((33, 47, 3), np.uint16, 3)),
    ("rgb.tif", noise((21, 30, 3), np.uint8, 4)),
    ("gray16.tif", noise((21, 30), np.uint16, 5)),
    ("rgb.bmp", noise((21, 30, 3), np.uint8, 6)),  # stored blue first: read back in red, green, blue order
    ("rgb.ppm", noise((21, 30, 3), np.uint8, 7)),
    ("gray.pgm", noise((21, 30), np.uint8, 8)),
])
def test_lossless_round_trip(tmp_path, name, image):
    quor.write(tmp_path / name, image)
    pixels, info = quor.read(str(tmp_path / name))
    assert pixels.dtype == image.dtype and pixels.flags.c_contiguous
    np.testing.assert_array_equal(pixels, image)
    assert info["bits"] == 8 * image.itemsize
    assert "icc_profile" not in info and "exif" not in info


def test_written_image_reads_the_same_with_pillow(tmp_path):
    """An independent reader sees the same pixels and the channel order of the array."""
    image = noise((17, 23, 3), np.uint8, 9)
    for name in ("a.png", "a.bmp", "a.tif"):
        quor.write(tmp_path / name, image[:, ::-1])  # a strided view is written as its values
        with Image.open(tmp_path / name) as written:
            np.testing.assert_array_equal(np.asarray(written), image[:, ::-1])


def test_jpeg_metadata_and_orientation(tmp_path):
    """Orientation 6 (turned a quarter clockwise to view): the array comes back upright, the profile and
    the Exif block with it, the block's orientation reset to 1; write carries both into a new file."""
    stored = photo(40, 64)
    stored[:20, :32] = 255  # a white quarter: top left as stored, top right once upright
    source = tmp_path / "camera.jpg"
    Image.fromarray(stored).save(source, quality=95, icc_profile=PROFILE,
                                 exif=b"Exif\0\0" + exif_with_orientation(6))
    pixels, info = quor.read(source)
    assert pixels.shape == (64, 40, 3)
    assert pixels[:32, 20:].mean() > 240 and pixels[32:, :].mean() < 200
    assert info["icc_profile"] == PROFILE
    exif = Image.Exif()
    exif.load(b"Exif\0\0" + info["exif"])
    assert exif[0x0112] == 1 and exif[0x010F] == "quor test camera"

    quor.write(tmp_path / "copy.jpg", pixels, quality=80, icc_profile=info["icc_profile"], exif=info["exif"])
    again, again_info = quor.read(tmp_path / "copy.jpg")
    assert again.shape == pixels.shape
    assert (again_info["icc_profile"], again_info["exif"]) == (info["icc_profile"], info["exif"])
    with Image.open(tmp_path / "copy.jpg") as copy:
        assert copy.info["icc_profile"] == PROFILE


def test_quality_changes_the_jpeg(tmp_path):
    image = photo(48, 64, 1)
    sizes = []
    for quality in (20, 95):
        quor.write(tmp_path / f"q{quality}.jpg", image, quality=quality)
        sizes.append((tmp_path / f"q{quality}.jpg").stat().st_size)
    assert sizes[0] < sizes[1]


def test_webp_and_gif_read_as_pillow_reads_them(tmp_path):
    """Lossless WebP gives the pixels back; a GIF gives its palette's colours; quor.write makes a WebP Pillow reads."""
    image = noise((21, 30, 3), np.uint8, 10)
    Image.fromarray(image).save(tmp_path / "a.webp", lossless=True)
    pixels, info = quor.read(str(tmp_path / "a.webp"))
    np.testing.assert_array_equal(pixels, image)
    assert info["bits"] == 8
    Image.fromarray(image).convert("P").save(tmp_path / "a.gif")
    pixels, _ = quor.read(str(tmp_path / "a.gif"))
    with Image.open(tmp_path / "a.gif") as gif:
        np.testing.assert_array_equal(pixels, np.asarray(gif.convert("RGB")))
    smooth = photo(42, 60, 11)
    quor.write(tmp_path / "b.webp", smooth, quality=95)
    with Image.open(tmp_path / "b.webp") as written:
        assert written.format == "WEBP" and written.size == (60, 42)
        assert np.abs(np.asarray(written).astype(int) - smooth).mean() < 6


def program(*arguments):
    subprocess.run([PROGRAM, *map(str, arguments)], check=True, capture_output=True)


@pytest.mark.parametrize("source_name,make,width,height,fit,output_type", [
    # 1600 x 1200 to 150 wide: decoded at 1/4, the program's shrink-on-load.
    ("big.jpg", lambda path: Image.fromarray(photo(1200, 1600)).save(path, quality=92,
                                                                     exif=b"Exif\0\0" + exif_with_orientation(8)),
     150, None, "inside", ".jpg"),
    ("box.jpg", lambda path: Image.fromarray(photo(600, 800, 2)).save(path, icc_profile=PROFILE), 120, 120, "cover", ".jpg"),
    ("rgb.png", lambda path: Image.fromarray(noise((90, 130, 3), np.uint8, 3)).save(path), 64, 64, "inside", ".png"),
    ("gray16.png", lambda path: Image.fromarray(noise((90, 130), np.uint16, 4)).save(path), 200, None, "inside", ".png"),
    ("rgb.bmp", lambda path: Image.fromarray(noise((50, 70, 3), np.uint8, 5)).save(path), 40, 40, "pad", ".jpg"),
    ("big.jpg", lambda path: Image.fromarray(photo(1200, 1600)).save(path), 300, 100, "inside", ".tif"),
    ("rgb.webp", lambda path: Image.fromarray(photo(300, 400, 6)).save(path, quality=80), 100, None, "inside", ".webp"),
    ("rgb.gif", lambda path: Image.fromarray(photo(90, 130, 7)).convert("P").save(path), 64, 64, "cover", ".png"),
])
def test_thumbnail_gives_the_programs_bytes(tmp_path, source_name, make, width, height, fit, output_type):
    source = tmp_path / source_name
    make(source)
    ours, theirs = tmp_path / f"ours{output_type}", tmp_path / f"theirs{output_type}"
    quor.thumbnail(source, ours, width, height, fit=fit, quality=85)
    command = ["-i", source, "-o", theirs, "-outputWidth", width, "-quality", 85]
    if height is not None:
        command += ["-outputHeight", height, "-fit", fit]
    program(*command)
    assert ours.read_bytes() == theirs.read_bytes()


def test_thumbnail_strip(tmp_path):
    source = tmp_path / "in.jpg"
    Image.fromarray(photo(100, 120)).save(source, icc_profile=PROFILE, exif=b"Exif\0\0" + exif_with_orientation(1))
    quor.thumbnail(source, tmp_path / "kept.jpg", 60)
    quor.thumbnail(source, tmp_path / "stripped.jpg", 60, strip=True)
    program("-i", source, "-o", tmp_path / "program.jpg", "-outputWidth", 60, "-strip")
    assert set(quor.read(tmp_path / "kept.jpg")[1]) >= {"icc_profile", "exif"}
    assert (tmp_path / "stripped.jpg").read_bytes() == (tmp_path / "program.jpg").read_bytes()
    assert not {"icc_profile", "exif"} & set(quor.read(tmp_path / "stripped.jpg")[1])


def test_file_failures_are_one_line_os_errors(tmp_path):
    good = tmp_path / "good.png"
    quor.write(good, noise((20, 20), np.uint8))
    damaged = tmp_path / "damaged.png"
    damaged.write_bytes(good.read_bytes()[:60])
    cases = [
        (lambda: quor.read(tmp_path / "missing.png"), "missing.png: "),
        (lambda: quor.read(damaged), "damaged.png: "),
        (lambda: quor.thumbnail(damaged, tmp_path / "out.png", 10), "damaged.png: "),
        (lambda: quor.write(tmp_path / "no" / "folder.png", noise((4, 4), np.uint8)), "folder.png: "),
    ]
    for call, start in cases:
        with pytest.raises(OSError) as raised:
            call()
        message = str(raised.value)
        assert start in message and "\n" not in message
    assert not (tmp_path / "out.png").exists()


def test_images_beyond_the_pixel_limit_are_refused_from_the_header(tmp_path):
    """As the program does by default: 20000 x 20000 is refused before anything is allocated."""
    bomb = tmp_path / "bomb.pgm"
    bomb.write_bytes(b"P5\n20000 20000\n255\n" + bytes(64))
    for call in (lambda: quor.read(bomb), lambda: quor.thumbnail(bomb, tmp_path / "out.png", 64)):
        with pytest.raises(quor.Error) as raised:
            call()
        assert raised.value.status == "QUOR_INVALID_SIZE"
        assert raised.value.reason.startswith("image 20000 x 20000 of ")
        assert raised.value.reason.endswith(" is beyond the limit of 250000000 pixels")


@pytest.mark.parametrize("call,error,message", [
    (lambda d: quor.write(d / "a.png", np.zeros((4, 4), np.float64)), quor.Error, "image dtype float64 is neither"),
    (lambda d: quor.write(d / "a.png", np.zeros((4, 4, 5), np.uint8)), quor.Error, "image shape (4, 4, 5) is none of"),
    (lambda d: quor.write(d / "a.png", np.zeros((0, 4), np.uint8)), quor.Error, "image shape (0, 4) is empty"),
    (lambda d: quor.write(d / "a.jpg", np.zeros((4, 4), np.uint8), quality=0), quor.Error, "quality 0 is outside"),
    (lambda d: quor.write(d / "a.png", [[0]]), TypeError, "image must be a NumPy array, not list"),
    (lambda d: quor.write(d / "a.png", np.zeros((4, 4), np.uint8), exif="text"), TypeError,
     "exif must be bytes or None, not str"),
    (lambda d: quor.read(3.5), TypeError, "path must be a path (str or os.PathLike), not float"),
    (lambda d: quor.resize(np.zeros((4, 4), np.uint8), "8"), TypeError, "width must be an integer or None, not str"),
    (lambda d: quor.resize(np.zeros((4, 4), np.uint8), 8, fit=1), TypeError, "fit must be a str, not int"),
    (lambda d: quor.resize(np.zeros((4, 4), np.uint8), 2**70), ValueError, "width 1180591620717411303424 does not"),
    (lambda d: quor.thumbnail(d / "a.png", d / "b.png", 8, strip="yes"), TypeError, "strip must be a bool, not str"),
    (lambda d: quor.thumbnail(d / "a.png", d / "b.png", 0), quor.Error, "output width 0 is below the minimum"),
])
def test_argument_refusals_are_one_line(tmp_path, call, error, message):
    with pytest.raises(error) as raised:
        call(tmp_path)
    assert message in str(raised.value) and "\n" not in str(raised.value)


@pytest.mark.parametrize("mode,channels", [("LA", 2), ("RGBA", 4)])
def test_alpha_png_reads_writes_and_resizes_as_the_program(tmp_path, mode, channels):
    image = noise((30, 44, channels), np.uint8, 12)
    Image.fromarray(image, mode).save(tmp_path / "in.png")
    pixels, _ = quor.read(tmp_path / "in.png")
    np.testing.assert_array_equal(pixels, image)
    quor.write(tmp_path / "copy.png", pixels)
    np.testing.assert_array_equal(quor.read(tmp_path / "copy.png")[0], image)
    quor.thumbnail(tmp_path / "in.png", tmp_path / "ours.png", 20)
    program("-i", tmp_path / "in.png", "-o", tmp_path / "theirs.png", "-outputWidth", 20)
    assert (tmp_path / "ours.png").read_bytes() == (tmp_path / "theirs.png").read_bytes()


@pytest.mark.parametrize("encoder,options,name,depth", [
    ("avifenc", ["--lossless"], "photo.avif", 8),
    ("avifenc", ["--lossless", "--depth", "10"], "photo10.avif", 10),
    ("heif-enc", ["-q", "95", "-p", "chroma=444", "-o"], "photo.heic", 8),
])
def test_avif_and_heic_read_through_the_same_library(tmp_path, encoder, options, name, depth):
    """Files of the reference encoders: 8-bit as uint8, 10-bit as uint16 in its own range of 0 to 1023."""
    tool = pathlib.Path("/usr/bin") / encoder
    if not tool.exists():
        pytest.skip(f"{encoder} is not installed (scripts/install-deps.sh installs it)")
    image = photo(24, 40, 11)
    Image.fromarray(image).save(tmp_path / "photo.png")
    arguments = [str(tool), *options, str(tmp_path / name), str(tmp_path / "photo.png")] if encoder == "heif-enc" \
        else [str(tool), *options, str(tmp_path / "photo.png"), str(tmp_path / name)]
    subprocess.run(arguments, check=True, capture_output=True)
    pixels, info = quor.read(str(tmp_path / name))
    assert pixels.shape == image.shape
    assert info["max_value"] == (1 << depth) - 1
    scaled = image.astype(np.int64) * info["max_value"] // 255
    if depth == 8:
        assert pixels.dtype == np.uint8
    else:
        assert pixels.dtype == np.uint16 and int(pixels.max()) <= 1023
    tolerance = 0 if encoder == "avifenc" and depth == 8 else (1 if encoder == "avifenc" else 24)
    assert int(np.abs(pixels.astype(np.int64) - scaled).max()) <= tolerance
