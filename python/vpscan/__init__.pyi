from os import PathLike
from typing import Any, Dict, Mapping, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

__version__: str
ROW_DTYPE: np.dtype[np.void]
RECORD_DTYPE: np.dtype[np.void]

_Fraction = Union[float, npt.ArrayLike]
_Path = Union[str, bytes, PathLike[str], PathLike[bytes]]

class Scan:
    rows: npt.NDArray[np.void]
    out_of_range: int
    settings: Dict[str, Any]
    def __init__(self, rows: npt.NDArray[np.void], out_of_range: int, settings: Dict[str, Any]) -> None: ...
    def to_pandas(self) -> Any: ...

def scan(
    points: int = 100,
    slots: int = 1000,
    pairing: str = "direct",
    moment: str = "strict",
    threads: Optional[int] = None,
    axes: Optional[Mapping[str, Union[float, Tuple[float, float], Tuple[float, float, int]]]] = None,
    vp_range: Tuple[float, float] = (0.0, 1.0),
    progress: bool = False,
) -> Scan: ...
def evaluate(
    a_0: _Fraction,
    b_0: _Fraction,
    beta_0: _Fraction,
    beta_1: _Fraction,
    gamma_0: _Fraction,
    pairing: str = "direct",
    moment: str = "strict",
) -> npt.NDArray[np.void]: ...
def read_listing(path: _Path) -> npt.NDArray[np.void]: ...
