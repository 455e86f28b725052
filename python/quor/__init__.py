"""Lanczos image resizing with the Quor image SDK: NumPy arrays and image files.

resize() resizes an array, read() and write() move arrays from and to image
files, thumbnail() runs the quor_resize program's whole pipeline for one file.
quor.dask spreads thumbnail() over a Dask cluster (`pip install quor-resize[dask]`).

Refused images, sizes and arguments raise quor.Error (a ValueError) with the
SDK's status name and one-line reason; files that cannot be read or written
raise OSError; arguments of the wrong type raise TypeError.
"""
import operator
import os

import numpy as np

from . import _quor
from ._quor import Error, __version__

Error.__module__ = __name__  # shown as quor.Error

__all__ = ["Error", "__version__", "read", "resize", "result_size", "thumbnail", "write"]

FITS = ("stretch", "inside", "cover", "pad")


def _array(image):
    if not isinstance(image, np.ndarray):
        raise TypeError(f"image must be a NumPy array, not {type(image).__name__}")
    return image


def _integer(name, value, optional=False):
    if value is None and optional:
        return None
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an integer, not bool")
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer{' or None' if optional else ''}, "
                        f"not {type(value).__name__}") from None
    if not -2**63 <= number < 2**63:
        raise ValueError(f"{name} {number} does not fit 64 bits")
    return number


def _text(name, value):
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    return value


def _path(name, value):
    try:
        return os.fsdecode(os.fspath(value))
    except TypeError:
        raise TypeError(f"{name} must be a path (str or os.PathLike), not {type(value).__name__}") from None


def _bytes(name, value):
    if value is None:
        return b""
    if not isinstance(value, (bytes, bytearray, memoryview)):
        raise TypeError(f"{name} must be bytes or None, not {type(value).__name__}")
    return bytes(value)


def resize(img, width=None, height=None, fit="stretch", background=(0, 0, 0)):
    """Resizes an image with the separable three-lobe Lanczos filter.

    img: a NumPy array of uint8 or uint16 samples, H x W (gray), H x W x 2
        (gray and alpha), H x W x 3 (RGB) or H x W x 4 (RGBA), at least 1 x 1
        and at most 65535 x 65535 pixels, with any strides (a C-contiguous
        array is read in place, any other is copied first).
    width: the result width, 1 to 65535; None follows the aspect ratio of
        height (round(W * height / H)), which must not round to 0.
    height: the result height, 1 to 65535; None follows the aspect ratio of
        width. At least one of width and height is given.
    fit: with both sizes, "stretch" (exactly that size), "inside" (the largest
        size within it keeping the aspect ratio), "cover" (the size filled
        keeping the aspect ratio, the centre kept and the rest cropped) or
        "pad" ("inside" centred on the background). With one size every fit
        is "stretch".
    background: the pad's colour, (red, green, blue) in the dtype's range; a
        gray image takes the first value.

    Returns a new array of the same dtype and channels: the bytes quor_resize
    writes for the same image and sizes. The GIL is released while the image
    is resized, so several threads may resize at once.
    """
    values = tuple(background) if isinstance(background, (tuple, list)) else None
    if values is None or len(values) != 3:
        raise TypeError("background must be a tuple of three integers (red, green, blue)")
    return _quor.resize(_array(img), _integer("width", width, True), _integer("height", height, True),
                        _text("fit", fit), [_integer("background value", v) for v in values])


def result_size(source_width, source_height, width=None, height=None, fit="stretch"):
    """The (width, height) that resize() gives an image of source_width x source_height."""
    return _quor.result_size(_integer("source_width", source_width), _integer("source_height", source_height),
                             _integer("width", width, True), _integer("height", height, True), _text("fit", fit))


def read(path):
    """Reads an image file (PNG, JPEG, TIFF, BMP, PNM, AVIF, HEIC/HEIF) by its content.

    Returns (array, info): the pixels upright (the Exif orientation of a JPEG, the
    rotation and mirroring of an AVIF or HEIC container applied),
    uint8 for up to 8 significant bits and uint16 above, H x W for gray and
    H x W x 3 for colour in red, green, blue order; info holds "bits" (the
    significant bits per sample), "max_value" (the largest sample value the
    file allows) and, when the file has them, "icc_profile" and "exif" (the
    TIFF structure of the Exif block, its orientation set to 1) as bytes.
    Raises OSError when the file cannot be read, quor.Error for an image of
    more than 250 million pixels (the program's default limit).
    """
    return _quor.read(_path("path", path))


def write(path, img, quality=90, icc_profile=None, exif=None):
    """Writes an array to an image file of the type its extension names.

    img: as for resize(). quality: the JPEG and AVIF quality, 1 to 100. icc_profile and
    exif (bytes, as read() gives them) go into the file types that hold them;
    a damaged block is dropped with a notice on stderr. The file is written
    under a temporary name and renamed into place. Raises OSError when the
    file cannot be written and quor.Error when its type cannot hold the image.
    """
    _quor.write(_path("path", path), _array(img), _integer("quality", quality),
                _bytes("icc_profile", icc_profile), _bytes("exif", exif))


def thumbnail(src, dst, width, height=None, fit="inside", quality=90, strip=False):
    """Resizes the image file src into dst as `quor_resize -i src -o dst` does.

    The same bytes as the program with -outputWidth width, -outputHeight height
    and -fit fit (-quality quality, -strip when strip): a JPEG whose result is
    small is decoded at a reduced size, the image is turned upright, laid out
    from its whole size, resized, and saved with its sample range and, unless
    strip is true, its colour profile and Exif block. width may be None when
    height is given. Raises OSError when a file cannot be read or written,
    quor.Error when the image or sizes are refused.
    """
    if not isinstance(strip, bool):
        raise TypeError(f"strip must be a bool, not {type(strip).__name__}")
    _quor.thumbnail(_path("src", src), _path("dst", dst), _integer("width", width, True),
                    _integer("height", height, True), _text("fit", fit), _integer("quality", quality), strip)
