"""scan(): the frontier is bit for bit vpexplore's, for the default grid and small ones."""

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
    assert result.settings == {k: listing[k] for k in ("points", "slots", "pairing", "moment")}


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
    assert result.settings == {"points": points, "slots": slots, "pairing": pairing, "moment": moment}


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
    "arguments, message",
    [
        ({"points": 1}, "points: 1 is below the minimum 2"),
        ({"points": 100001}, "points: 100001 is above the maximum 100000"),
        ({"points": 2.5}, "points: expected a whole number"),
        ({"points": True}, "points: expected a whole number"),
        ({"points": "10"}, "points: expected a whole number"),
        ({"slots": 0}, "slots: 0 is below the minimum 1"),
        ({"slots": 10**8 + 1}, "slots: 100000001 is above the maximum 100000000"),
        ({"pairing": "Direct"}, "pairing: expected 'direct' or 'crossed'"),
        ({"moment": None}, "moment: expected 'strict' or 'accurate'"),
        ({"threads": 0}, "threads: 0 is below the minimum 1"),
        ({"threads": 1025}, "threads: 1025 is above the maximum 1024"),
    ],
)
def test_bad_arguments_name_the_argument(arguments, message):
    with pytest.raises(ValueError, match="^" + message.replace("(", r"\(")):
        vpscan.scan(**arguments)


def test_numpy_integers_are_whole_numbers():
    import numpy as np

    result = vpscan.scan(points=np.int64(4), slots=np.uint16(10), threads=np.int32(2))
    assert result.settings["points"] == 4 and type(result.settings["points"]) is int
