"""vpscan: the two-component model's sweep and records, with NumPy arrays in and out.

A model point is fixed by a_0, b_0, beta_0, beta_1 and gamma_0, each in [0, 1]; component 1 is
completed by the pairing ("direct" or "crossed"). The functions call the same C++ library as the
programs and vpexplore, so every number is bit for bit theirs.

    scan(...)          the frontier of a grid sweep: per vp slot the point with the smallest s
    evaluate(...)      the full record of every point of arrays (NumPy broadcasting)
    read_listing(path) a tsv, csv or JSON listing written by vpscan or vpexplore, as rows
"""

import collections.abc
import numbers
import operator
import os

import numpy as np

from . import _vpscan

__version__ = _vpscan.__version__
__all__ = ["Scan", "scan", "evaluate", "read_listing", "ROW_DTYPE", "RECORD_DTYPE", "__version__"]

#: One listing row: slot (int64), then vp, s, a_0, a_1, b_0, b_1, beta_0, beta_1, gamma_0, gamma_1.
ROW_DTYPE = np.dtype([(name, np.int64 if name == "slot" else np.float64) for name in _vpscan.listing_columns])
#: One record: s, vp, a_0, a_1, b_0, b_1, beta_0, beta_1, gamma_0, gamma_1, P_0, P_1 (float64).
RECORD_DTYPE = np.dtype([(name, np.float64) for name in _vpscan.record_fields])

_PAIRINGS = ("direct", "crossed")
_MOMENTS = ("strict", "accurate")
_INPUTS = ("a_0", "b_0", "beta_0", "beta_1", "gamma_0")


class Scan:
    """The result of scan(): rows, out_of_range and settings.

    rows          structured array (ROW_DTYPE), one element per occupied slot in slot order
    out_of_range  number of grid points whose vp fell outside the slots (counted, not stored)
    settings      dict describing the scan as the JSON listing does: points (when every axis is
                  0:1 with one count), slots, pairing, moment, axes and vp_range
    """

    __slots__ = ("rows", "out_of_range", "settings")

    def __init__(self, rows, out_of_range, settings):
        self.rows = rows
        self.out_of_range = out_of_range
        self.settings = settings

    def to_pandas(self):
        """The rows as a pandas DataFrame, one column per field (needs pandas)."""
        import pandas

        return pandas.DataFrame(self.rows)

    def __repr__(self):
        return "Scan({} rows, out_of_range={}, settings={!r})".format(
            len(self.rows), self.out_of_range, self.settings)


def _whole(name, value, low, high):
    """value as an int in [low, high], or ValueError naming the argument."""
    if isinstance(value, (bool, np.bool_)):
        raise ValueError("{}: expected a whole number, got {!r}".format(name, value))
    try:
        number = operator.index(value)
    except TypeError:
        raise ValueError("{}: expected a whole number, got {!r}".format(name, value)) from None
    if number < low:
        raise ValueError("{}: {} is below the minimum {}".format(name, number, low))
    if number > high:
        raise ValueError("{}: {} is above the maximum {}".format(name, number, high))
    return number


def _choice(name, value, choices):
    """value if it is one of choices, or ValueError naming the argument."""
    if not isinstance(value, str) or value not in choices:
        raise ValueError("{}: expected {}, got {!r}".format(name, " or ".join(repr(c) for c in choices), value))
    return value


def _fraction(where, value):
    """value, a real number, as a float; ValueError naming `where`. Its range is the module's to check."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise ValueError("{}: expected a number in [0, 1], got {!r}".format(where, value))
    return float(value)


def _axis_ranges(axes, points):
    """`axes`, a dict of axis name to (lo, hi), (lo, hi, n) or a fixed value, as name to (lo, hi, count)."""
    if axes is None:
        return {}
    if not isinstance(axes, collections.abc.Mapping):
        raise ValueError("axes: expected a dict of axis name to (lo, hi), (lo, hi, n) or a value, got {!r}".format(axes))
    ranges = {}
    for name, value in axes.items():
        if name not in _INPUTS:
            raise ValueError("axes: {!r} is not an axis ({})".format(name, ", ".join(_INPUTS)))
        where = "axes[{!r}]".format(name)
        if isinstance(value, (tuple, list)):
            if len(value) not in (2, 3):
                raise ValueError("{}: expected (lo, hi), (lo, hi, n) or a value, got {!r}".format(where, value))
            count = _whole(where + "[2]", value[2], 2, _vpscan.max_axis_points) if len(value) == 3 else points
            ranges[name] = (_fraction(where, value[0]), _fraction(where, value[1]), count)
        else:
            fixed = _fraction(where, value)
            ranges[name] = (fixed, fixed, 1)
    return ranges


def _vp_window(vp_range):
    """(lo, hi) of vp_range as floats."""
    if not isinstance(vp_range, (tuple, list)) or len(vp_range) != 2:
        raise ValueError("vp_range: expected (lo, hi), got {!r}".format(vp_range))
    return tuple(_fraction("vp_range", x) for x in vp_range)


def scan(points=100, slots=1000, pairing="direct", moment="strict", threads=None, axes=None, vp_range=(0.0, 1.0),
         progress=False):
    """Sweep the grid and return the frontier as a Scan.

    Each of the five axes a_0, b_0, beta_0, beta_1, gamma_0 takes the values i / (points - 1),
    i = 0 .. points - 1, unless `axes` says otherwise. Every point goes to the slot
    (vp - lo) * ((slots - 1) / (hi - lo)) + 0.5, truncated, of the window vp_range = (lo, hi); each
    slot keeps the point with the smallest s (the earlier one in sweep order on a tie).

    points    values per axis (and per range in `axes` without its own n), 2 to 100000 (default
              100, the programs' grid)
    slots     slot count, 1 to 10**8 (default 1000)
    pairing   "direct" or "crossed": how component 1 is completed from component 0
    moment    "strict" (the programs' arithmetic) or "accurate" (stable where a and b are close)
    threads   worker threads, 1 to 1024; None: every core the process may use. The result does
              not depend on it.
    axes      what `vpexplore scan --axis` takes, as a dict of axis name to (lo, hi) (`points`
              values from lo to hi, 0 <= lo < hi <= 1), (lo, hi, n) (n values, 2 to 100000) or a
              number (the axis fixed there), e.g. {"a_0": (0.2, 0.4, 50), "gamma_0": 0.5}
    vp_range  the slots' vp window (lo, hi), 0 <= lo < hi <= 1 (default (0, 1))
    progress  draw a progress bar on standard error

    The grid, the product of the axes' counts, has at most 10**19 points (so `points` alone at
    most 6309). The rows are bit for bit those of `vpexplore scan
    --format json` with the same settings, and `settings` is that output's description. The sweep
    runs without the GIL; Ctrl-C (KeyboardInterrupt) stops it and returns nothing. Bad arguments
    raise ValueError naming the argument.
    """
    points = _whole("points", points, 2, _vpscan.max_points)
    slots = _whole("slots", slots, 1, _vpscan.max_slots)
    pairing = _choice("pairing", pairing, _PAIRINGS)
    moment = _choice("moment", moment, _MOMENTS)
    threads = _vpscan.available_threads() if threads is None else _whole("threads", threads, 1, _vpscan.max_threads)
    ranges = _axis_ranges(axes, points)
    vp_lo, vp_hi = _vp_window(vp_range)
    rows, out_of_range, settings = _vpscan.scan(points, slots, pairing, moment, ranges, vp_lo, vp_hi, threads,
                                                bool(progress), ROW_DTYPE)
    return Scan(rows, out_of_range, settings)


def _bad_element(name, values, flat):
    """ValueError for element `flat` (C order) of `values`, the argument `name`."""
    where = name if values.ndim == 0 else "{}[{}]".format(
        name, ", ".join(str(int(i)) for i in np.unravel_index(flat, values.shape)))
    x = float(values.reshape(-1)[flat])
    if np.isnan(x):
        reason = "is NaN, expected a number in [0, 1]"
    elif np.isinf(x):
        reason = "is {}, expected a number in [0, 1]".format("infinity" if x > 0 else "-infinity")
    else:
        reason = "= {!r} is outside [0, 1]".format(x)
    return ValueError("{} {}".format(where, reason))


def _input(name, value):
    """value as a C-contiguous float64 array, checked to lie in [0, 1]."""
    try:
        array = np.asarray(value, dtype=np.float64, order="C")
    except (TypeError, ValueError) as error:
        raise ValueError("{}: expected numbers in [0, 1]: {}".format(name, error)) from None
    flat = _vpscan.first_outside_unit(array)
    if flat >= 0:
        raise _bad_element(name, array, flat)
    return array


def evaluate(a_0, b_0, beta_0, beta_1, gamma_0, pairing="direct", moment="strict"):
    """The full record of every point, as a structured array (RECORD_DTYPE).

    The five arguments are scalars or arrays of numbers in [0, 1]; they broadcast against each
    other as NumPy arrays do, and the result has the broadcast shape (a 0-d array for five
    scalars). Its fields are s, vp, a_0, a_1, b_0, b_1, beta_0, beta_1, gamma_0, gamma_1, P_0, P_1,
    each bit for bit the field of the record `vpexplore point` prints for the same inputs.

    pairing   "direct" or "crossed"
    moment    "strict" or "accurate"

    A value outside [0, 1], NaN or infinity raises ValueError naming the argument and the index of
    the first bad element; shapes that do not broadcast raise ValueError naming the shapes. The
    loop runs without the GIL, and Ctrl-C (KeyboardInterrupt) stops it.
    """
    pairing = _choice("pairing", pairing, _PAIRINGS)
    moment = _choice("moment", moment, _MOMENTS)
    arrays = [_input(name, value) for name, value in zip(_INPUTS, (a_0, b_0, beta_0, beta_1, gamma_0))]
    try:
        shape = np.broadcast_shapes(*(a.shape for a in arrays))
    except ValueError:
        raise ValueError("shapes do not broadcast: " + ", ".join(
            "{} {}".format(name, a.shape) for name, a in zip(_INPUTS, arrays))) from None
    inputs = [a if a.shape == shape else np.array(np.broadcast_to(a, shape), order="C") for a in arrays]
    out = np.empty(shape, dtype=RECORD_DTYPE)
    _vpscan.evaluate_into(*inputs, pairing == "crossed", moment, out)
    return out


def read_listing(path):
    """Read a listing file into a structured array (ROW_DTYPE), one element per row.

    Takes the tsv listing of the programs and `vpexplore scan`, or the csv or JSON output of
    `vpexplore scan --format csv|json`, with the same checks as `vpexplore plot`. A file that
    cannot be opened raises OSError; a listing that is refused raises ValueError naming the file
    and line.
    """
    with open(path, "rb") as stream:
        return _vpscan.read(stream.fileno(), os.fsdecode(path), ROW_DTYPE)
