"""read_listing(): the listings vpexplore writes read back to the scan's rows; bad files are refused."""

import re

import pytest

import vpscan
from conftest import SOURCE_DIR, assert_same_bits, vpexplore

SETTINGS = ["--points", "9", "--slots", "60", "--pairing", "crossed", "--moment", "accurate"]


@pytest.fixture(scope="module")
def small_scan():
    return vpscan.scan(points=9, slots=60, pairing="crossed", moment="accurate").rows


def rounded(rows):
    """rows as a tsv listing carries them: every number through %g."""
    out = rows.copy()
    for name in rows.dtype.names[1:]:
        out[name] = [float("%g" % x) for x in rows[name]]
    return out


@pytest.mark.parametrize("format, exact", [("json", True), ("csv", True), ("tsv", False)])
def test_written_listings_read_back(tmp_path, small_scan, format, exact):
    path = tmp_path / ("scan." + format)
    vpexplore("scan", *SETTINGS, "--format", format, "-o", path)
    rows = vpscan.read_listing(path)
    assert_same_bits(rows, small_scan if exact else rounded(small_scan))
    assert_same_bits(vpscan.read_listing(str(path)), rows)


def test_golden_listing_reads_as_the_default_scan():
    rows = vpscan.read_listing(SOURCE_DIR / "tests" / "golden" / "vpscan.tsv")
    assert_same_bits(rows, rounded(vpscan.scan().rows))


@pytest.mark.parametrize("format", ["json", "csv", "tsv"])
def test_a_listing_without_rows(tmp_path, format):
    path = tmp_path / ("empty." + format)
    vpexplore("scan", "--points", "4", "--vp-range", "0.99:1", "--format", format, "-o", path)
    rows = vpscan.read_listing(path)
    assert rows.shape == (0,) and rows.dtype == vpscan.ROW_DTYPE


HEADER = "# slot vp s a_0 a_1 b_0 b_1 beta_0 beta_1 gamma_0 gamma_1\n"


@pytest.mark.parametrize(
    "text, message",
    [
        ("", r"bad: empty file"),
        ("slot vp s\n", r"bad:1: expected the listing header"),
        (HEADER + "0\t0.5\n", r"bad:2: expected 11 tab-separated fields"),
        ("slot,vp,s,a_0,a_1,b_0,b_1,beta_0,beta_1,gamma_0,gamma_1\n0,0,0\n", r"bad:2: expected 11 comma"),
        ('{"rows": [{"slot": 0, "vp": 0, "s": 1}]}', r'bad:1: row has no "a_0"'),
        ('{"rows": [', r"bad:1: "),
    ],
)
def test_refused_listings_raise_value_error(tmp_path, text, message):
    path = tmp_path / "bad"
    path.write_text(text)
    with pytest.raises(ValueError, match="^" + re.escape(str(path)) + message[3:]):
        vpscan.read_listing(path)


def test_files_that_cannot_be_read_raise_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        vpscan.read_listing(tmp_path / "missing.tsv")
    with pytest.raises(IsADirectoryError):
        vpscan.read_listing(tmp_path)
    assert issubclass(FileNotFoundError, OSError)

