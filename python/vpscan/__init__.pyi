from os import PathLike
from typing import Any, Callable, Dict, List, Literal, Mapping, Optional, Tuple, TypedDict, Union

import numpy as np
import numpy.typing as npt
import pandas

__version__: str
ROW_DTYPE: np.dtype[np.void]
RECORD_DTYPE: np.dtype[np.void]
FRONTIER_DTYPE: np.dtype[np.void]

_Real = Union[float, int, np.floating[Any], np.integer[Any]]
_Fraction = Union[_Real, npt.NDArray[np.floating[Any]], npt.NDArray[np.integer[Any]], List[Any], Tuple[Any, ...]]
_Path = Union[str, bytes, PathLike[str], PathLike[bytes], int]
_Pairing = Literal["direct", "crossed"]
_Moment = Literal["strict", "accurate"]
_Progress = Union[bool, Callable[[int, int], object]]
_Axis = Union[_Real, Tuple[_Real, _Real], Tuple[_Real, _Real, int], List[_Real]]

class _AxisRange(TypedDict):
    lo: float
    hi: float
    count: int

class _VpWindow(TypedDict):
    lo: float
    hi: float

class ScanSettings(TypedDict, total=False):
    points: int
    slots: int
    pairing: _Pairing
    moment: _Moment
    axes: Dict[str, _AxisRange]
    vp_range: _VpWindow

class FrontierSettings(TypedDict):
    slots: int
    vp_range: List[float]
    pairing: _Pairing
    moment: Literal["accurate"]
    tolerance: float
    max_boxes: int
    time_limit: Optional[float]

class Scan:
    rows: npt.NDArray[np.void]
    out_of_range: Optional[int]
    settings: Optional[ScanSettings]
    def __init__(self, rows: npt.NDArray[np.void], out_of_range: Optional[int], settings: Optional[ScanSettings]) -> None: ...
    def to_pandas(self) -> pandas.DataFrame: ...
    def save(self, path: Union[str, bytes, PathLike[str], PathLike[bytes]], format: Optional[Literal["tsv", "csv", "json"]] = None) -> None: ...

class Frontier:
    rows: npt.NDArray[np.void]
    settings: Optional[FrontierSettings]
    boxes: Optional[int]
    timed_out: Optional[bool]
    def __init__(self, rows: npt.NDArray[np.void], settings: Optional[FrontierSettings], boxes: Optional[int],
                 timed_out: Optional[bool]) -> None: ...
    @property
    def certified(self) -> npt.NDArray[np.void]: ...
    def to_pandas(self) -> pandas.DataFrame: ...

def scan(
    points: int = 100,
    slots: int = 1000,
    pairing: _Pairing = "direct",
    moment: _Moment = "strict",
    threads: Optional[int] = None,
    axes: Optional[Mapping[str, _Axis]] = None,
    vp_range: Tuple[_Real, _Real] = (0.0, 1.0),
    progress: _Progress = False,
) -> Scan: ...
def frontier(
    slots: int = 1000,
    vp_range: Tuple[_Real, _Real] = (0.0, 1.0),
    pairing: _Pairing = "direct",
    tolerance: _Real = 1e-9,
    threads: Optional[int] = None,
    max_boxes: int = 4000000,
    time_limit: Optional[_Real] = None,
    progress: _Progress = False,
) -> Frontier: ...
def evaluate(
    a_0: _Fraction,
    b_0: _Fraction,
    beta_0: _Fraction,
    beta_1: _Fraction,
    gamma_0: _Fraction,
    pairing: _Pairing = "direct",
    moment: _Moment = "strict",
) -> npt.NDArray[np.void]: ...
def read_listing(path: _Path) -> Union[Scan, Frontier]: ...
