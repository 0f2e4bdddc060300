"""read_listing(): the listings vpexplore writes read back to the scan's (or the frontier's) rows and
settings; bad files are refused with the file, the line and the reason, escaped."""

import json
import os
import re

import numpy as np
import pytest

import vpscan
from conftest import SOURCE_DIR, VPEXPLORE, assert_same_bits, vpexplore

SETTINGS = ["--points", "9", "--slots", "60", "--pairing", "crossed", "--moment", "accurate"]


@pytest.fixture(scope="module")
def small_scan():
    return vpscan.scan(points=9, slots=60, pairing="crossed", moment="accurate")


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
    read = vpscan.read_listing(path)
    assert isinstance(read, vpscan.Scan)
    assert_same_bits(read.rows, small_scan.rows if exact else rounded(small_scan.rows))
    assert_same_bits(vpscan.read_listing(str(path)).rows, read.rows)
    assert_same_bits(vpscan.read_listing(os.fsencode(path)).rows, read.rows)
    # Only JSON describes its scan.
    if format == "json":
        assert read.settings == small_scan.settings and read.out_of_range == small_scan.out_of_range
    else:
        assert read.settings is None and read.out_of_range is None


def test_golden_listing_reads_as_the_default_scan():
    rows = vpscan.read_listing(SOURCE_DIR / "tests" / "golden" / "vpscan.tsv").rows
    assert_same_bits(rows, rounded(vpscan.scan().rows))


@pytest.mark.parametrize("format", ["json", "csv", "tsv"])
def test_a_listing_without_rows(tmp_path, format):
    path = tmp_path / ("empty." + format)
    vpexplore("scan", "--points", "4", "--vp-range", "0.99:1", "--format", format, "-o", path)
    rows = vpscan.read_listing(path).rows
    assert rows.shape == (0,) and rows.dtype == vpscan.ROW_DTYPE


@pytest.mark.parametrize("format", ["json", "csv", "tsv"])
def test_frontier_listings_read_back(tmp_path, format):
    arguments = {"slots": 4, "vp_range": (0.05, 0.09), "tolerance": 1e-4, "threads": 2}
    found = vpscan.frontier(**arguments)
    path = tmp_path / ("frontier." + format)
    vpexplore("frontier", "--slots", "4", "--vp-range", "0.05:0.09", "--tolerance", "1e-4", "--format", format, "-o", path)
    read = vpscan.read_listing(path)
    assert isinstance(read, vpscan.Frontier)
    assert_same_bits(read.rows, found.rows)  # every format writes the frontier's numbers in %.17g
    if format == "json":
        assert (read.settings, read.boxes, read.timed_out) == (found.settings, found.boxes, False)
    else:
        assert read.settings is None and read.boxes is None


def test_an_open_descriptor_is_read_from_where_it_stands_and_left_open(tmp_path, small_scan):
    path = tmp_path / "scan.csv"
    vpexplore("scan", *SETTINGS, "--format", "csv", "-o", path)
    fd = os.open(path, os.O_RDONLY)
    try:
        assert_same_bits(vpscan.read_listing(fd).rows, small_scan.rows)
        os.fstat(fd)  # still open: raises OSError otherwise
        assert os.read(fd, 1) == b""
        os.lseek(fd, 0, os.SEEK_SET)
        assert_same_bits(vpscan.read_listing(np.int32(fd)).rows, small_scan.rows)
    finally:
        os.close(fd)


def test_a_file_name_that_is_not_utf8(tmp_path, small_scan):
    folder = os.fsencode(tmp_path) + b"/d\xff"
    os.mkdir(folder)
    vpexplore("scan", *SETTINGS, "--format", "json", "-o", os.fsdecode(folder + b"/g.json"))
    assert_same_bits(vpscan.read_listing(folder + b"/g.json").rows, small_scan.rows)
    with open(folder + b"/bad.tsv", "wb") as stream:
        stream.write(b"slot\n")
    with pytest.raises(ValueError, match=r"d\\xff/bad.tsv:1: expected the listing header"):
        vpscan.read_listing(folder + b"/bad.tsv")


HEADER = "# slot vp s a_0 a_1 b_0 b_1 beta_0 beta_1 gamma_0 gamma_1\n"


@pytest.mark.parametrize(
    "text, message",
    [
        (b"", r"bad: empty file"),
        (b"slot vp s\n", r"bad:1: expected the listing header"),
        (HEADER.encode() + b"0\t0.5\n", r"bad:2: expected 11 tab-separated fields"),
        (b"slot,vp,s,a_0,a_1,b_0,b_1,beta_0,beta_1,gamma_0,gamma_1\n0,0,0\n", r"bad:2: expected 11 comma"),
        (b'{"rows": [{"slot": 0, "vp": 0, "s": 1}]}', r'bad:1: row has no "a_0"'),
        (b'{"rows": [', r"bad:1: "),
    ],
)
def test_refused_listings_raise_value_error(tmp_path, text, message):
    path = tmp_path / "bad"
    path.write_bytes(text)
    with pytest.raises(ValueError, match="^" + re.escape(str(path)) + message[3:]):
        vpscan.read_listing(path)


def plot_error(path):
    """The error line `vpexplore plot` gives for the listing at path, without its program prefix."""
    import subprocess

    if not VPEXPLORE:
        pytest.skip("VPEXPLORE is not set (run the tests through ctest)")
    done = subprocess.run([VPEXPLORE, "plot", path, "-o", path.with_suffix(".png")], capture_output=True, check=False)
    assert done.returncode == 2
    return done.stderr.decode().strip().removeprefix("vpexplore: ")


# Bytes a reason quotes from the file: shown escaped, whole, as `vpexplore plot` shows them.
@pytest.mark.parametrize(
    "text, shown",
    [
        (b'{"rows": [], "pairing": "dir\xffect"}', r"\xff"),
        (HEADER.encode() + b"0\t0.5\x00tail\t1\t1\t1\t1\t1\t1\t1\t1\t1\n", r"\x00"),
        (HEADER.encode() + b"0\t\x1b[31mred\t1\t1\t1\t1\t1\t1\t1\t1\t1\n", r"\x1b[31mred"),
    ],
    ids=["invalid UTF-8", "NUL", "escape"],
)
def test_messages_show_the_files_bytes_escaped(tmp_path, text, shown):
    path = tmp_path / "bad.tsv"
    path.write_bytes(text)
    with pytest.raises(ValueError) as raised:
        vpscan.read_listing(path)
    message = str(raised.value)
    assert message.startswith(str(path) + ":") and shown in message
    assert message.isprintable()
    assert message == plot_error(path)


@pytest.mark.parametrize("path", [None, 1.5, True, ["a.tsv"]])
def test_what_is_not_a_path_raises_type_error(path):
    with pytest.raises(TypeError, match="^path: expected a file name or an open descriptor"):
        vpscan.read_listing(path)


def test_files_that_cannot_be_read_raise_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        vpscan.read_listing(tmp_path / "missing.tsv")
    with pytest.raises(IsADirectoryError):
        vpscan.read_listing(tmp_path)
    assert issubclass(FileNotFoundError, OSError)


def test_json_settings_are_the_listings(tmp_path):
    path = tmp_path / "zoom.json"
    vpexplore("scan", "--points", "5", "--axis", "a_0=0.2:0.4:7", "--vp-range", "0.01:0.05", "--format", "json", "-o", path)
    listing = json.loads(path.read_text())
    read = vpscan.read_listing(path)
    assert read.out_of_range == listing["out_of_range"]
    assert read.settings == {k: v for k, v in listing.items() if k not in ("rows", "out_of_range")}


@pytest.mark.parametrize("format", ["json", "csv", "tsv"])
def test_saved_scans_are_vpexplores_listings(tmp_path, small_scan, format):
    path = tmp_path / ("saved." + format)
    small_scan.save(path)
    written = tmp_path / ("written." + format)
    vpexplore("scan", *SETTINGS, "--format", format, "-o", written)
    assert path.read_bytes() == written.read_bytes()
    read = vpscan.read_listing(path)
    assert_same_bits(read.rows, small_scan.rows if format != "tsv" else rounded(small_scan.rows))
    vpexplore("plot", path, "-o", tmp_path / "saved.png")
    # A scan read back saves to the same bytes, in its own format and (with JSON's settings) in any.
    read.save(tmp_path / "again", format=format)
    assert (tmp_path / "again").read_bytes() == path.read_bytes()


def test_save_refusals(tmp_path, small_scan):
    small_scan.save(tmp_path / "scan.tsv")
    from_tsv = vpscan.read_listing(tmp_path / "scan.tsv")
    with pytest.raises(ValueError, match="^format: a scan without its settings"):
        from_tsv.save(tmp_path / "scan.json")
    with pytest.raises(ValueError, match="^format: expected 'tsv' or 'csv' or 'json', got 'xml'"):
        small_scan.save(tmp_path / "scan.xml", format="xml")
    with pytest.raises(TypeError, match="^path: expected a file name"):
        small_scan.save(3)
    with pytest.raises(OSError, match="missing/scan.csv: No such file or directory"):
        small_scan.save(tmp_path / "missing" / "scan.csv")
    assert not (tmp_path / "scan.json").exists()
