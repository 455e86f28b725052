import os
from typing import Any, Dict, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

__version__: str
FITS: Tuple[str, ...]

PathLike = Union[str, "os.PathLike[str]"]
Image = npt.NDArray[Union[np.uint8, np.uint16]]

class Error(ValueError):
    status: str
    reason: str

def resize(img: Image, width: Optional[int] = None, height: Optional[int] = None, fit: str = "stretch",
           background: Tuple[int, int, int] = (0, 0, 0)) -> Image: ...
def result_size(source_width: int, source_height: int, width: Optional[int] = None,
                height: Optional[int] = None, fit: str = "stretch") -> Tuple[int, int]: ...
def read(path: PathLike) -> Tuple[Image, Dict[str, Any]]: ...
def write(path: PathLike, img: Image, quality: int = 90, icc_profile: Optional[bytes] = None,
          exif: Optional[bytes] = None) -> None: ...
def thumbnail(src: PathLike, dst: PathLike, width: Optional[int], height: Optional[int] = None,
              fit: str = "inside", quality: int = 90, strip: bool = False) -> None: ...
