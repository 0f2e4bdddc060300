"""scan(): the frontier is bit for bit vpexplore's, for the default grid and small ones."""

import re

import pytest

import vpscan
from conftest import SOURCE_DIR, assert_same_bits, rows_of_json, vpexplore_scan_json

GOLDEN = {"direct": "vpscan.tsv", "crossed": "vpscan_crossed.tsv"}


def listing_text(rows):
    """The tsv listing of rows as the programs write it (numbers in %g)."""
    lines = ["# " + " ".join(vpscan.ROW_DTYPE.names)]
    for row in rows:
        lines.append("\t".join(["%d" % row["slot"]] + ["%g" % row[name] for name in vpscan.ROW_DTYPE.names[1:]]))
    return "\n".join(lines) + "\n"


@pytest.mark.parametrize("pairing", ["direct", "crossed"])
def test_default_scan_is_the_golden_listing(pairing):
    result = vpscan.scan(pairing=pairing)
    golden = (SOURCE_DIR / "tests" / "golden" / GOLDEN[pairing]).read_text()
    assert listing_text(result.rows) == golden
    listing = vpexplore_scan_json("--pairing", pairing)
    assert_same_bits(result.rows, rows_of_json(listing))
    assert result.out_of_range == listing["out_of_range"] == 0
    assert result.settings == description_of(listing)


def description_of(listing):
    """The scan's description in a JSON listing: everything but the rows and the out-of-range count."""
    return {k: v for k, v in listing.items() if k not in ("rows", "out_of_range")}


@pytest.mark.parametrize(
    "points, slots, pairing, moment, threads",
    [
        (2, 1, "direct", "strict", 1),
        (7, 50, "crossed", "strict", 3),
        (12, 300, "direct", "accurate", 2),
        (17, 5000, "crossed", "accurate", None),
    ],
)
def test_small_scans_equal_vpexplore(points, slots, pairing, moment, threads):
    result = vpscan.scan(points=points, slots=slots, pairing=pairing, moment=moment, threads=threads)
    listing = vpexplore_scan_json("--points", points, "--slots", slots, "--pairing", pairing, "--moment", moment)
    assert_same_bits(result.rows, rows_of_json(listing))
    assert result.out_of_range == listing["out_of_range"]
    assert result.settings == description_of(listing)
    assert {k: result.settings[k] for k in ("points", "slots", "pairing", "moment")} == {
        "points": points, "slots": slots, "pairing": pairing, "moment": moment}


# Zoomed scans: the keyword arguments, and the same scan on vpexplore's command line.
ZOOMS = [
    ({"points": 7, "slots": 40, "axes": {"a_0": (0.2, 0.6, 9), "gamma_0": 0.5}, "vp_range": (0.01, 0.05)},
     ["--points", "7", "--slots", "40", "--axis", "a_0=0.2:0.6:9", "--axis", "gamma_0=0.5", "--vp-range", "0.01:0.05"]),
    ({"points": 6, "axes": {"beta_1": (0.0, 0.3)}, "pairing": "crossed", "moment": "accurate"},
     ["--points", "6", "--axis", "beta_1=0:0.3", "--pairing", "crossed", "--moment", "accurate"]),
    ({"points": 5, "slots": 100, "vp_range": (0.05, 0.0625)}, ["--points", "5", "--slots", "100", "--vp-range", "0.05:0.0625"]),
    ({"points": 4, "axes": {"a_0": 1.0, "b_0": (0.1, 0.9, 13), "beta_0": [0.25, 0.75, 3]}},
     ["--points", "4", "--axis", "a_0=1", "--axis", "b_0=0.1:0.9:13", "--axis", "beta_0=0.25:0.75:3"]),
]


@pytest.mark.parametrize("arguments, command_line", ZOOMS)
def test_zoomed_scans_equal_vpexplore(arguments, command_line):
    result = vpscan.scan(threads=2, **arguments)
    listing = vpexplore_scan_json(*command_line)
    assert_same_bits(result.rows, rows_of_json(listing))
    assert result.out_of_range == listing["out_of_range"]
    assert result.settings == description_of(listing)
    assert ("points" in result.settings) == ("axes" not in arguments)


def test_rows_and_frame_types():
    result = vpscan.scan(points=5, slots=20)
    assert result.rows.dtype.names == ("slot", "vp", "s", "a_0", "a_1", "b_0", "b_1", "beta_0", "beta_1",
                                       "gamma_0", "gamma_1")
    assert result.rows["slot"].dtype.kind == "i"
    assert list(result.rows["slot"]) == sorted(set(result.rows["slot"]))
    frame = result.to_pandas()
    assert list(frame.columns) == list(result.rows.dtype.names)
    assert frame["slot"].dtype.kind == "i"
    assert (frame["s"].to_numpy() == result.rows["s"]).all()


@pytest.mark.parametrize(
    "arguments, error, message",
    [
        ({"points": 1}, ValueError, "points: 1 is below the minimum 2"),
        ({"points": 100001}, ValueError, "points: 100001 is above the maximum 100000"),
        ({"points": 2.5}, TypeError, "points: expected a whole number"),
        ({"points": 50.0}, TypeError, "points: expected a whole number, got 50.0"),
        ({"slots": None}, TypeError, "slots: expected a whole number"),
        ({"threads": 1.0}, TypeError, "threads: expected a whole number"),
        ({"pairing": b"direct"}, TypeError, "pairing: expected 'direct' or 'crossed'"),
        ({"vp_range": 0.5}, TypeError, "vp_range: expected (lo, hi)"),
        ({"vp_range": ("0", 1)}, TypeError, "vp_range: expected a number in [0, 1]"),
        ({"axes": {0: 0.5}}, TypeError, "axes: expected axis names"),
        ({"axes": {"a_0": None}}, TypeError, "axes['a_0']: expected a number in [0, 1]"),
        ({"progress": "yes"}, TypeError, "progress: expected True, False or a function"),
        ({"points": True}, TypeError, "points: expected a whole number"),
        ({"points": "10"}, TypeError, "points: expected a whole number"),
        ({"slots": 0}, ValueError, "slots: 0 is below the minimum 1"),
        ({"slots": 10**8 + 1}, ValueError, "slots: 100000001 is above the maximum 100000000"),
        ({"pairing": "Direct"}, ValueError, "pairing: expected 'direct' or 'crossed'"),
        ({"moment": None}, TypeError, "moment: expected 'strict' or 'accurate'"),
        ({"threads": 0}, ValueError, "threads: 0 is below the minimum 1"),
        ({"threads": 1025}, ValueError, "threads: 1025 is above the maximum 1024"),
        ({"axes": [("a_0", 0.5)]}, TypeError, "axes: expected a dict"),
        ({"axes": {"c_0": 0.5}}, ValueError, "axes: 'c_0' is not an axis"),
        ({"axes": {"a_0": (0.5, 0.25)}}, ValueError, "axes: a_0: LO '0.5' is above HI '0.25'"),
        ({"axes": {"b_0": (0.5, 0.5)}}, ValueError, "axes: b_0: the range"),
        ({"axes": {"gamma_0": 1.5}}, ValueError, "axes: gamma_0: '1.5' is not in [0, 1]"),
        ({"axes": {"beta_0": (0.0, 1.0, 1)}}, ValueError, "axes['beta_0'][2]: 1 is below the minimum 2"),
        ({"axes": {"beta_0": (0.0, 1.0, 2, 3)}}, ValueError, "axes['beta_0']: expected (lo, hi), (lo, hi, n) or a value"),
        ({"axes": {"a_0": "0.5"}}, TypeError, "axes['a_0']: expected a number in [0, 1]"),
        ({"axes": {"a_0": float("nan")}}, ValueError, "axes: a_0: 'nan' is not in [0, 1]"),
        ({"vp_range": (0.5, 0.25)}, ValueError, "vp_range: LO '0.5' is not below HI '0.25'"),
        ({"vp_range": (0.0, 1.0, 2.0)}, ValueError, "vp_range: expected (lo, hi)"),
        ({"vp_range": (0.5, 0.5 + 1e-13)}, ValueError, "vp_range: '0.5:0.5000000000001' is narrower than 1e-12"),
        ({"vp_range": (0.0, 2.0)}, ValueError, "vp_range: HI: '2.0' is not in [0, 1]"),
        ({"vp_range": (-0.5, float("inf"))}, ValueError, "vp_range: LO: '-0.5' is not in [0, 1]"),
        ({"axes": {"beta_1": (0.25, float("inf"), 5)}}, ValueError, "axes: beta_1: 'inf' is not in [0, 1]"),
        ({"axes": {"a_0": (0.5, 0.5, 4)}}, ValueError, "axes: a_0: the range '0.5:0.5' holds one value; fix the axis with a_0=0.5"),
        ({"points": 7000}, ValueError, "points: the grid of 7000 x 7000 x 7000 x 7000 x 7000 points is above the maximum"),
        ({"axes": {"a_0": (0, 1, 100000), "b_0": (0, 1, 100000), "beta_0": (0, 1, 100000), "beta_1": (0, 1, 101)}},
         ValueError, "points and axes: the grid of 100000 x 100000 x 100000 x 101 x 100 points is above the maximum"),
    ],
)
def test_bad_arguments_name_the_argument(arguments, error, message):
    with pytest.raises(error, match="^" + re.escape(message)):
        vpscan.scan(**arguments)


def test_numpy_integers_are_whole_numbers():
    import numpy as np

    result = vpscan.scan(points=np.int64(4), slots=np.uint16(10), threads=np.int32(2))
    assert result.settings["points"] == 4 and type(result.settings["points"]) is int
