"""Shared helpers: the built vpexplore (VPEXPLORE) and the source tree (VPSCAN_SOURCE_DIR), set by CTest."""

import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

import vpscan

VPEXPLORE = os.environ.get("VPEXPLORE", "")
SOURCE_DIR = pathlib.Path(os.environ.get("VPSCAN_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))


def vpexplore(*args):
    """Standard output of `vpexplore ARGS...`, which must succeed."""
    if not VPEXPLORE:
        pytest.skip("VPEXPLORE is not set (run the tests through ctest)")
    done = subprocess.run([VPEXPLORE, *map(str, args)], capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    return done.stdout


def vpexplore_scan_json(*args):
    """The object `vpexplore scan --format json ARGS...` prints."""
    return json.loads(vpexplore("scan", "--format", "json", "--progress", "never", *args))


def rows_of_json(listing):
    """The rows of a JSON listing as a ROW_DTYPE array (every number read back to its exact double)."""
    rows = listing["rows"]
    out = np.zeros(len(rows), dtype=vpscan.ROW_DTYPE)
    for i, row in enumerate(rows):
        out[i] = tuple(row[name] for name in vpscan.ROW_DTYPE.names)
    return out


def assert_same_bits(actual, expected):
    """Two structured arrays with the same dtype, shape and bytes (so -0 and NaN payloads count)."""
    assert actual.dtype == expected.dtype
    assert actual.shape == expected.shape
    if actual.tobytes() != expected.tobytes():
        for name in actual.dtype.names:
            differ = actual[name].view(np.uint64) != expected[name].view(np.uint64)
            assert not differ.any(), "{} differs first at {}: {!r} against {!r}".format(
                name, np.argwhere(differ)[0], actual[name][differ][0], expected[name][differ][0])
        raise AssertionError("the arrays differ")
