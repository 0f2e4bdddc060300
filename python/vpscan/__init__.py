"""vpscan: the two-component model's sweep, records and certified frontier, with NumPy arrays in and out.

A model point is fixed by a_0, b_0, beta_0, beta_1 and gamma_0, each in [0, 1]; component 1 is
completed by the pairing ("direct" or "crossed"). The functions call the same C++ library as the
programs and vpexplore, so every number is bit for bit theirs.

    scan(...)          the frontier of a grid sweep: per vp slot the point with the smallest s
    frontier(...)      the certified frontier: per vp slot an attained s (U) and a proven lower bound (L)
    evaluate(...)      the full record of every point of arrays (NumPy broadcasting)
    read_listing(path) a listing written by vpscan, vpexplore or Scan.save, as a Scan or a Frontier
"""

import collections.abc
import json
import numbers
import operator
import os

import numpy as np

from . import _progress
from . import _vpscan

__version__ = _vpscan.__version__
__all__ = ["Scan", "Frontier", "scan", "frontier", "evaluate", "read_listing", "ROW_DTYPE", "RECORD_DTYPE",
           "FRONTIER_DTYPE", "__version__"]

#: One listing row: slot (int64), then vp, s, a_0, a_1, b_0, b_1, beta_0, beta_1, gamma_0, gamma_1.
ROW_DTYPE = np.dtype([(name, np.int64 if name == "slot" else np.float64) for name in _vpscan.listing_columns])
#: One record: s, vp, a_0, a_1, b_0, b_1, beta_0, beta_1, gamma_0, gamma_1, P_0, P_1 (float64).
RECORD_DTYPE = np.dtype([(name, np.float64) for name in _vpscan.record_fields])
#: One row of the certified frontier: slot (int64), vp_low, vp_high, status ("certified", "open" or
#: "empty"), L, U, gap, then the point of U (vp, a_0, a_1, ..., gamma_1) and boxes (int64).
FRONTIER_DTYPE = np.dtype([(name, np.int64 if name in ("slot", "boxes") else "<U9" if name == "status" else np.float64)
                           for name in _vpscan.frontier_columns])

_PAIRINGS = ("direct", "crossed")
_MOMENTS = ("strict", "accurate")
_INPUTS = ("a_0", "b_0", "beta_0", "beta_1", "gamma_0")
_STATUS = np.array(["certified", "open", "empty"])
_FORMATS = ("tsv", "csv", "json")


class Scan:
    """The result of `scan` (or a scan's listing read by `read_listing`).

    Attributes
    ----------
    rows : numpy.ndarray
        Structured array of `ROW_DTYPE`, one element per occupied slot, in slot order.
    out_of_range : int or None
        Grid points whose vp fell outside the slots (counted, not stored); None when the listing read
        does not say (tsv, csv).
    settings : dict or None
        The scan's description as its JSON listing gives it: ``points`` (when every axis is 0:1 with
        one count), ``slots``, ``pairing``, ``moment``, ``axes`` and ``vp_range``; None when the
        listing read does not say (tsv, csv).
    """

    __slots__ = ("rows", "out_of_range", "settings")

    def __init__(self, rows, out_of_range, settings):
        self.rows = rows
        self.out_of_range = out_of_range
        self.settings = settings

    def to_pandas(self):
        """The rows as a pandas DataFrame.

        Returns
        -------
        pandas.DataFrame
            One column per field of `ROW_DTYPE` (needs pandas, Debian's ``python3-pandas``).
        """
        import pandas

        return pandas.DataFrame(self.rows)

    def save(self, path, format=None):
        """Write the scan as a listing file, as ``vpexplore scan -o`` writes it.

        The file is replaced at once when complete (a failed write leaves the old one). ``vpexplore
        plot`` and `read_listing` read it back: csv and JSON give the rows bit for bit (every number in
        %.17g), tsv in six significant digits, as the programs write it.

        Parameters
        ----------
        path : str, bytes or os.PathLike
            The file to write.
        format : {"tsv", "csv", "json"} or None, default None
            None: from the name's suffix (".csv", ".json"; anything else is tsv). JSON needs the
            settings, which a scan read from tsv or csv does not have.

        Raises
        ------
        TypeError
            `path` or `format` of the wrong type.
        ValueError
            An unknown format, JSON without settings, or rows that are not a scan's.
        OSError
            The file cannot be written.
        """
        if isinstance(path, (bool, int, np.integer)) or not isinstance(path, (str, bytes, os.PathLike)):
            raise TypeError("path: expected a file name, got {!r}".format(path))
        name = os.fsencode(path)
        if format is None:
            format = "csv" if name.endswith(b".csv") else "json" if name.endswith(b".json") else "tsv"
        format = _choice("format", format, _FORMATS)
        rows = self.rows
        if not isinstance(rows, np.ndarray) or rows.dtype != ROW_DTYPE or rows.ndim != 1:
            raise TypeError("rows: expected a one-dimensional array of ROW_DTYPE")
        rows = np.ascontiguousarray(rows)
        settings = self.settings
        if settings is None:
            if format == "json":
                raise ValueError("format: a scan without its settings (read from tsv or csv) is saved as tsv or csv")
            slots = int(rows["slot"].max()) + 1 if len(rows) else 1
            _vpscan.save(rows, 2, slots, "direct", "strict", {}, 0.0, 1.0, 0, format, name)
            return
        axes = {axis: (float(v["lo"]), float(v["hi"]), int(v["count"])) for axis, v in settings["axes"].items()}
        _vpscan.save(rows, axes["a_0"][2], settings["slots"], settings["pairing"], settings["moment"], axes,
                     settings["vp_range"]["lo"], settings["vp_range"]["hi"], self.out_of_range or 0, format, name)

    def __repr__(self):
        return "Scan({} rows, out_of_range={}, settings={!r})".format(len(self.rows), self.out_of_range, self.settings)


class Frontier:
    """The result of `frontier` (or a frontier listing read by `read_listing`).

    Attributes
    ----------
    rows : numpy.ndarray
        Structured array of `FRONTIER_DTYPE`, one element per slot in slot order: the slot's vp
        interval, its status, the proven lower bound L, the attained U with its point (NaN where a slot
        has none) and the boxes evaluated. ``L`` is +inf for an empty slot.
    settings : dict or None
        The search's settings as its JSON listing gives them: ``slots``, ``vp_range``, ``pairing``,
        ``moment``, ``tolerance``, ``max_boxes`` and ``time_limit`` (None: no limit); None when the
        listing read does not say (tsv, csv).
    boxes : int or None
        Boxes evaluated in all slots.
    timed_out : bool or None
        Whether the time limit stopped some slots early.
    """

    __slots__ = ("rows", "settings", "boxes", "timed_out")

    def __init__(self, rows, settings, boxes, timed_out):
        self.rows = rows
        self.settings = settings
        self.boxes = boxes
        self.timed_out = timed_out

    @property
    def certified(self):
        """The rows whose status is "certified" (U - L within the tolerance), as a structured array."""
        return self.rows[self.rows["status"] == "certified"]

    def to_pandas(self):
        """The rows as a pandas DataFrame.

        Returns
        -------
        pandas.DataFrame
            One column per field of `FRONTIER_DTYPE` (needs pandas, Debian's ``python3-pandas``).
        """
        import pandas

        return pandas.DataFrame(self.rows)

    def __repr__(self):
        return "Frontier({} rows, {} certified, settings={!r})".format(
            len(self.rows), len(self.certified), self.settings)


def _whole(name, value, low, high):
    """value as an int in [low, high]: TypeError when it is not a whole number, ValueError when out of range."""
    if isinstance(value, (bool, np.bool_)):
        raise TypeError("{}: expected a whole number, got {!r}".format(name, value))
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError("{}: expected a whole number, got {!r}".format(name, value)) from None
    if number < low:
        raise ValueError("{}: {} is below the minimum {}".format(name, number, low))
    if number > high:
        raise ValueError("{}: {} is above the maximum {}".format(name, number, high))
    return number


def _choice(name, value, choices):
    """value if it is one of choices: TypeError when not a string, ValueError when another one."""
    expected = " or ".join(repr(c) for c in choices)
    if not isinstance(value, str):
        raise TypeError("{}: expected {}, got {!r}".format(name, expected, value))
    if value not in choices:
        raise ValueError("{}: expected {}, got {!r}".format(name, expected, value))
    return value


def _real(where, value, expected="a number in [0, 1]"):
    """value, a real number, as a float; TypeError naming `where` otherwise. Its range is checked elsewhere."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise TypeError("{}: expected {}, got {!r}".format(where, expected, value))
    return float(value)


def _pair(name, value):
    """value, a tuple, list or one-dimensional array of two numbers: TypeError when it is none of these,
    ValueError for another length."""
    if not isinstance(value, (tuple, list, np.ndarray)) or np.ndim(value) != 1:
        raise TypeError("{}: expected (lo, hi), got {!r}".format(name, value))
    if len(value) != 2:
        raise ValueError("{}: expected (lo, hi), got {!r}".format(name, value))
    return tuple(_real(name, x) for x in value)


def _axis_ranges(axes, points):
    """`axes`, a dict of axis name to (lo, hi), (lo, hi, n) or a fixed value, as name to (lo, hi, count)."""
    if axes is None:
        return {}
    if not isinstance(axes, collections.abc.Mapping):
        raise TypeError("axes: expected a dict of axis name to (lo, hi), (lo, hi, n) or a value, got {!r}".format(axes))
    ranges = {}
    for name, value in axes.items():
        if not isinstance(name, str):
            raise TypeError("axes: expected axis names ({}), got {!r}".format(", ".join(_INPUTS), name))
        if name not in _INPUTS:
            raise ValueError("axes: {!r} is not an axis ({})".format(name, ", ".join(_INPUTS)))
        where = "axes[{!r}]".format(name)
        if isinstance(value, (tuple, list)):
            if len(value) not in (2, 3):
                raise ValueError("{}: expected (lo, hi), (lo, hi, n) or a value, got {!r}".format(where, value))
            count = _whole(where + "[2]", value[2], 2, _vpscan.max_axis_points) if len(value) == 3 else points
            ranges[name] = (_real(where, value[0]), _real(where, value[1]), count)
        else:
            fixed = _real(where, value)
            ranges[name] = (fixed, fixed, 1)
    return ranges


def _threads(threads):
    if threads is None:
        return _vpscan.available_threads()
    return _whole("threads", threads, 1, _vpscan.max_threads)


def scan(points=100, slots=1000, pairing="direct", moment="strict", threads=None, axes=None, vp_range=(0.0, 1.0),
         progress=False):
    """Sweep a grid and return its frontier: per vp slot, the point with the smallest s.

    Each of the five axes a_0, b_0, beta_0, beta_1, gamma_0 takes the values i / (points - 1),
    i = 0 .. points - 1, unless `axes` says otherwise. Every point goes to the slot
    (vp - lo) * ((slots - 1) / (hi - lo)) + 0.5, truncated, of the window vp_range = (lo, hi); each
    slot keeps the point with the smallest s (the earlier one in sweep order on a tie). The rows are
    bit for bit those of ``vpexplore scan --format json`` with the same settings.

    Parameters
    ----------
    points : int, default 100
        Values per axis (and per range in `axes` without its own n), 2 to 100000; the programs' grid
        is 100. The grid, the product of the axes' counts, has at most 10**19 points (so `points`
        alone at most 6309).
    slots : int, default 1000
        Slot count, 1 to 10**8.
    pairing : {"direct", "crossed"}, default "direct"
        How component 1 is completed from component 0.
    moment : {"strict", "accurate"}, default "strict"
        "strict" is the programs' arithmetic; "accurate" is stable where a and b are close.
    threads : int or None, default None
        Worker threads, 1 to 1024; None: every core the process may use. The result does not depend on it.
    axes : dict or None, default None
        What ``vpexplore scan --axis`` takes, as a dict of axis name to (lo, hi) (`points` values from
        lo to hi, 0 <= lo < hi <= 1), (lo, hi, n) (n values, 2 to 100000) or a number (the axis fixed
        there), e.g. ``{"a_0": (0.2, 0.4, 50), "gamma_0": 0.5}``.
    vp_range : (float, float), default (0.0, 1.0)
        The slots' vp window (lo, hi), 0 <= lo < hi <= 1, at least 1e-12 wide.
    progress : bool or callable, default False
        True draws a progress bar: the library's on a terminal, tqdm's (a widget in a Jupyter notebook
        with ipywidgets) or a plain text line through ``sys.stderr`` where that is not the terminal, as
        in a notebook. A callable is called as ``progress(done, total)`` with the (a_0, b_0) units swept
        and their count, about every 100 ms and once at the end; an exception it raises stops the scan.

    Returns
    -------
    Scan
        ``rows`` (`ROW_DTYPE`), ``out_of_range`` and ``settings`` (the JSON listing's description).

    Raises
    ------
    TypeError
        An argument of the wrong type (``points=50.0``, ``pairing=None``), naming it.
    ValueError
        An argument out of its range, or settings the sweep refuses, naming it.
    KeyboardInterrupt
        Ctrl-C: the sweep runs without the GIL and stops within a fraction of a second, returning nothing.
    """
    points = _whole("points", points, 2, _vpscan.max_points)
    slots = _whole("slots", slots, 1, _vpscan.max_slots)
    pairing = _choice("pairing", pairing, _PAIRINGS)
    moment = _choice("moment", moment, _MOMENTS)
    threads = _threads(threads)
    ranges = _axis_ranges(axes, points)
    vp_lo, vp_hi = _pair("vp_range", vp_range)
    shown = _progress.Progress(progress, "scan", "units", native_bar=True)
    try:
        rows, out_of_range, settings = _vpscan.scan(points, slots, pairing, moment, ranges, vp_lo, vp_hi, threads,
                                                    shown.native, shown.report, ROW_DTYPE)
    finally:
        shown.close()
    return Scan(rows, out_of_range, settings)


def _frontier_rows(arrays):
    """The FRONTIER_DTYPE rows of the module's (slot, status, numbers, boxes) arrays."""
    slot, status, values, boxes = arrays
    rows = np.empty(len(slot), dtype=FRONTIER_DTYPE)
    rows["slot"] = slot
    rows["status"] = _STATUS[status]
    numbers = [name for name in FRONTIER_DTYPE.names if name not in ("slot", "status", "boxes")]
    for column, name in enumerate(numbers):
        rows[name] = values[:, column]
    rows["boxes"] = boxes
    return rows


def frontier(slots=1000, vp_range=(0.0, 1.0), pairing="direct", tolerance=1e-9, threads=None, max_boxes=4000000,
             time_limit=None, progress=False):
    """Search the certified frontier: per vp slot, the smallest s over the whole box [0, 1]^5.

    For each slot k of the window (the rule of `scan`), a point with vp in the slot whose s is U, and
    a proven lower bound L of s over every point of the box with vp in the slot (accurate moments). A
    slot is "certified" when U - L <= tolerance, "open" when the budget or the time limit stopped it
    first, "empty" when no point of the box has its vp in the slot. The rows are bit for bit those of
    ``vpexplore frontier --format json`` with the same settings.

    Parameters
    ----------
    slots : int, default 1000
        Slot count M, 1 to 10**6.
    vp_range : (float, float), default (0.0, 1.0)
        The slot window (lo, hi), 0 <= lo < hi <= 1, at least 1e-12 wide.
    pairing : {"direct", "crossed"}, default "direct"
        How component 1 is completed from component 0.
    tolerance : float, default 1e-9
        The gap U - L a slot is refined to, 1e-11 to 1.
    threads : int or None, default None
        Search threads, 1 to 1024; None: every core the process may use.
    max_boxes : int, default 4000000
        Budget per slot: boxes evaluated, 1 to 10**12.
    time_limit : float or None, default None
        Budget of the whole search in seconds, 0.001 to 10**7; None: none. With a limit the result
        depends on timing.
    progress : bool or callable, default False
        As for `scan`, counting slots done: True draws a bar (tqdm's where installed, else a text line,
        on ``sys.stderr``); a callable gets ``(slots done, slots)``.

    Returns
    -------
    Frontier
        ``rows`` (`FRONTIER_DTYPE`, every slot), ``certified`` (the certified rows), ``settings``,
        ``boxes``, ``timed_out`` and ``to_pandas()``.

    Raises
    ------
    TypeError
        An argument of the wrong type, naming it.
    ValueError
        An argument out of its range, naming it.
    KeyboardInterrupt
        Ctrl-C: the search runs without the GIL; every slot stops at its next look at the clock (every
        1024 boxes) and nothing is returned.
    """
    slots = _whole("slots", slots, 1, _vpscan.max_frontier_slots)
    vp_lo, vp_hi = _pair("vp_range", vp_range)
    pairing = _choice("pairing", pairing, _PAIRINGS)
    tolerance = _real("tolerance", tolerance, "a number")
    if not _vpscan.min_frontier_tolerance <= tolerance <= _vpscan.max_frontier_tolerance:
        raise ValueError("tolerance: {!r} is not in [{!r}, {!r}]".format(
            tolerance, _vpscan.min_frontier_tolerance, _vpscan.max_frontier_tolerance))
    threads = _threads(threads)
    max_boxes = _whole("max_boxes", max_boxes, _vpscan.min_frontier_boxes, _vpscan.max_frontier_boxes)
    limit = 0.0
    if time_limit is not None:
        limit = _real("time_limit", time_limit, "seconds or None")
        if not _vpscan.min_frontier_time_limit <= limit <= _vpscan.max_frontier_time_limit:
            raise ValueError("time_limit: {!r} is not in [{!r}, {!r}]".format(
                limit, _vpscan.min_frontier_time_limit, _vpscan.max_frontier_time_limit))
    shown = _progress.Progress(progress, "frontier", "slots", native_bar=False)
    try:
        arrays, boxes, timed_out = _vpscan.frontier(slots, vp_lo, vp_hi, pairing == "crossed", tolerance, threads,
                                                    max_boxes, limit, shown.report)
    finally:
        shown.close()
    settings = {"slots": slots, "vp_range": [vp_lo, vp_hi], "pairing": pairing, "moment": "accurate",
                "tolerance": tolerance, "max_boxes": max_boxes, "time_limit": None if time_limit is None else limit}
    return Frontier(_frontier_rows(arrays), settings, boxes, timed_out)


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
    """value as a C-contiguous float64 array, checked to hold real numbers (TypeError) in [0, 1] (ValueError)."""
    try:
        array = np.asarray(value)
    except (TypeError, ValueError) as error:
        raise TypeError("{}: expected real numbers in [0, 1]: {}".format(name, error)) from None
    if array.dtype.kind not in "fiu":
        raise TypeError("{}: expected real numbers in [0, 1] (a float or integer array), got {} of dtype {}".format(
            name, type(value).__name__, array.dtype))
    array = np.asarray(array, dtype=np.float64, order="C")
    flat = _vpscan.first_outside_unit(array)
    if flat >= 0:
        raise _bad_element(name, array, flat)
    return array


def evaluate(a_0, b_0, beta_0, beta_1, gamma_0, pairing="direct", moment="strict"):
    """The full record of every point, as a structured array of `RECORD_DTYPE`.

    Each field is bit for bit the field of the record ``vpexplore point`` prints for the same inputs.
    The loop runs in the library without the GIL, and Ctrl-C (KeyboardInterrupt) stops it.

    Parameters
    ----------
    a_0, b_0, beta_0, beta_1, gamma_0 : float or array_like
        Real numbers in [0, 1]: Python or NumPy floats and integers, or arrays of a floating or
        integer dtype, of any layout; they broadcast against each other as NumPy arrays do.
    pairing : {"direct", "crossed"}, default "direct"
    moment : {"strict", "accurate"}, default "strict"

    Returns
    -------
    numpy.ndarray
        Structured array of `RECORD_DTYPE` (s, vp, a_0, a_1, b_0, b_1, beta_0, beta_1, gamma_0,
        gamma_1, P_0, P_1) of the broadcast shape (0-d for five scalars).

    Raises
    ------
    TypeError
        An input that is not real numbers (None, strings, bytes, complex, booleans, timedelta64,
        object or structured arrays), naming it.
    ValueError
        A value outside [0, 1], NaN or infinity, naming the argument and the index of the first bad
        element; shapes that do not broadcast, naming the shapes.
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


def _read_all(stream, limit):
    """Up to `limit` bytes of a binary stream (one more tells a listing that is too large)."""
    chunks, size = [], 0
    while size <= limit:
        chunk = stream.read(min(1 << 20, limit + 1 - size))
        if not chunk:
            break
        chunks.append(chunk)
        size += len(chunk)
    return b"".join(chunks)


def read_listing(path):
    """Read a listing file: a scan's (as a `Scan`) or the certified frontier's (as a `Frontier`).

    Takes the tsv listing of the programs and ``vpexplore scan``, the csv or JSON of ``vpexplore scan
    --format csv|json``, and the listing of ``vpexplore frontier`` in each format, with the checks of
    ``vpexplore plot``. csv and JSON hold every number exactly; tsv in six significant digits.

    Parameters
    ----------
    path : str, bytes, os.PathLike or int
        The file's name (bytes for a name that is not UTF-8), or an open descriptor, which is read
        from its current position and left open.

    Returns
    -------
    Scan or Frontier
        The rows; for JSON also the settings (and a scan's out_of_range, a frontier's boxes and
        timed_out), None otherwise.

    Raises
    ------
    TypeError
        `path` is not a path or a descriptor.
    OSError
        The file cannot be opened or read.
    ValueError
        The listing is refused: the message names the file and line and says why, with control
        bytes and invalid UTF-8 shown as \\xHH, as ``vpexplore plot`` says it.
    """
    if isinstance(path, (bool, np.bool_)) or not isinstance(path, (str, bytes, os.PathLike, int, np.integer)):
        raise TypeError("path: expected a file name or an open descriptor, got {!r}".format(path))
    limit = _vpscan.max_listing_bytes
    if isinstance(path, (int, np.integer)):
        descriptor = operator.index(path)
        name = "descriptor {}".format(descriptor).encode()
        with open(descriptor, "rb", closefd=False) as stream:
            text = _read_all(stream, limit)
    else:
        name = os.fsencode(path)
        with open(path, "rb") as stream:
            text = _read_all(stream, limit)
    kind, read = _vpscan.read(text, name, ROW_DTYPE)
    settings = None
    if text.lstrip()[:1] == b"{":
        # Accepted by the library's reader: well-formed JSON, its description one a scan or frontier writes.
        settings = json.loads(text)
        del settings["rows"]
    if kind == "frontier":
        boxes = timed_out = None
        if settings is not None:
            boxes, timed_out = settings.pop("boxes"), settings.pop("timed_out")
            settings.pop("largest_gap", None)
        return Frontier(_frontier_rows(read), settings, boxes, timed_out)
    out_of_range = None if settings is None else settings.pop("out_of_range")
    return Scan(read, out_of_range, settings)
