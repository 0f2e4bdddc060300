"""frontier(): the certified frontier is bit for bit vpexplore frontier's, with its settings checked,
the GIL released and Ctrl-C honoured."""

import _thread
import json
import math
import re
import threading
import time

import numpy as np
import pytest

import vpscan
from conftest import assert_same_bits, vpexplore


def frontier_json(*args):
    return json.loads(vpexplore("frontier", "--format", "json", *args))


def rows_of_frontier_json(listing):
    """The rows of a frontier JSON listing as FRONTIER_DTYPE: null is +inf for an empty slot's L, NaN elsewhere."""
    out = np.zeros(len(listing["rows"]), dtype=vpscan.FRONTIER_DTYPE)
    for i, row in enumerate(listing["rows"]):
        values = []
        for name in vpscan.FRONTIER_DTYPE.names:
            value = row[name]
            if value is None:
                value = math.inf if name == "L" and row["status"] == "empty" else math.nan
            values.append(value)
        out[i] = tuple(values)
    return out


# Keyword arguments and the same search on vpexplore's command line: certified slots, a crossed
# pairing, open slots (a budget of 50 boxes) beside empty ones (a window above the largest vp).
CASES = [
    ({"slots": 5, "vp_range": (0.0, 0.0834), "tolerance": 1e-5},
     ["--slots", "5", "--vp-range", "0:0.0834", "--tolerance", "1e-5"]),
    ({"slots": 3, "vp_range": (0.02, 0.06), "pairing": "crossed", "tolerance": 1e-4},
     ["--slots", "3", "--vp-range", "0.02:0.06", "--pairing", "crossed", "--tolerance", "1e-4"]),
    ({"slots": 3, "vp_range": (0.05, 0.2), "tolerance": 1e-4, "max_boxes": 50},
     ["--slots", "3", "--vp-range", "0.05:0.2", "--tolerance", "1e-4", "--max-boxes", "50"]),
]


@pytest.mark.parametrize("arguments, command_line", CASES)
def test_rows_equal_vpexplore_frontier(arguments, command_line):
    found = vpscan.frontier(threads=2, **arguments)
    listing = frontier_json(*command_line)
    assert_same_bits(found.rows, rows_of_frontier_json(listing))
    assert found.settings == {k: listing[k] for k in ("slots", "vp_range", "pairing", "moment", "tolerance",
                                                      "max_boxes", "time_limit")}
    assert found.boxes == listing["boxes"] and found.timed_out is False
    assert_same_bits(found.certified, found.rows[found.rows["status"] == "certified"])


def test_statuses_and_the_frame():
    found = vpscan.frontier(slots=3, vp_range=np.array([0.05, 0.2]), tolerance=1e-4, max_boxes=50, threads=1)
    assert list(found.rows["status"]) == ["open", "empty", "empty"]
    assert len(found.certified) == 0
    empty = found.rows[1]
    assert empty["L"] == math.inf and empty["gap"] == 0 and math.isnan(empty["U"]) and math.isnan(empty["a_0"])
    frame = found.to_pandas()
    assert list(frame.columns) == list(vpscan.FRONTIER_DTYPE.names)
    assert frame["slot"].dtype.kind == "i" and frame["boxes"].dtype.kind == "i"
    assert list(frame["status"]) == ["open", "empty", "empty"]


def test_a_time_limit_is_kept_in_the_settings():
    found = vpscan.frontier(slots=2, vp_range=(0.0, 0.08), tolerance=1e-11, time_limit=0.2, threads=2)
    assert found.settings["time_limit"] == 0.2
    assert found.timed_out and set(found.rows["status"]) <= {"open", "certified"}


@pytest.mark.parametrize(
    "arguments, error, message",
    [
        ({"slots": 0}, ValueError, "slots: 0 is below the minimum 1"),
        ({"slots": 1000001}, ValueError, "slots: 1000001 is above the maximum 1000000"),
        ({"slots": 10.0}, TypeError, "slots: expected a whole number"),
        ({"vp_range": (0.5, 0.25)}, ValueError, "vp_range: LO '0.5' is not below HI '0.25'"),
        ({"vp_range": (0.5, 0.5 + 1e-13)}, ValueError, "vp_range: '0.5:0.5000000000001' is narrower than 1e-12"),
        ({"vp_range": (0.0, 1.5)}, ValueError, "vp_range: HI: '1.5' is not in [0, 1]"),
        ({"vp_range": "0:1"}, TypeError, "vp_range: expected (lo, hi)"),
        ({"pairing": "diagonal"}, ValueError, "pairing: expected 'direct' or 'crossed'"),
        ({"tolerance": 1e-12}, ValueError, "tolerance: 1e-12 is not in [1e-11, 1.0]"),
        ({"tolerance": float("nan")}, ValueError, "tolerance: nan is not in"),
        ({"tolerance": "1e-9"}, TypeError, "tolerance: expected a number"),
        ({"threads": 0}, ValueError, "threads: 0 is below the minimum 1"),
        ({"max_boxes": 0}, ValueError, "max_boxes: 0 is below the minimum 1"),
        ({"max_boxes": 1e6}, TypeError, "max_boxes: expected a whole number"),
        ({"time_limit": 0}, ValueError, "time_limit: 0.0 is not in [0.001, 10000000.0]"),
        ({"time_limit": "1"}, TypeError, "time_limit: expected seconds or None"),
        ({"progress": 1}, TypeError, "progress: expected True, False or a function"),
    ],
)
def test_bad_arguments_name_the_argument(arguments, error, message):
    with pytest.raises(error, match="^" + re.escape(message)):
        vpscan.frontier(**arguments)


# Minutes of search on two threads: only an interruption ends it within the tests' time.
LONG_SEARCH = {"slots": 1000, "tolerance": 1e-11, "threads": 2}


def test_keyboard_interrupt_stops_a_long_search():
    timer = threading.Timer(0.5, _thread.interrupt_main)
    start = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            vpscan.frontier(**LONG_SEARCH)
    finally:
        timer.cancel()
    assert time.monotonic() - start < 10.0


def test_another_thread_runs_during_a_search():
    stamps = []
    stop = threading.Event()

    def busy():
        while not stop.is_set():
            stamps.append(time.perf_counter())

    worker = threading.Thread(target=busy)
    worker.start()
    try:
        start = time.perf_counter()
        vpscan.frontier(slots=2, vp_range=(0.0, 0.0834), tolerance=1e-5, threads=1)
        end = time.perf_counter()
    finally:
        stop.set()
        worker.join()
    assert end - start > 0.1, "the search was too short to tell"
    assert len([t for t in stamps if start + 0.02 < t < end - 0.02]) > 1000
