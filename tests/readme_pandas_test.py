"""The pandas one-liners of the user guide, run as they are shown against a real scan in each format:
every value read must be the double vpexplore wrote, bit for bit.

Usage: readme_pandas_test.py VPEXPLORE TEXT_OR_FOLDER...   (exit 77, skipped, without pandas)
A folder stands for the *.md files in it; exactly one python block of all the texts reads csv.
"""
import glob
import os
import re
import struct
import subprocess
import sys
import tempfile

try:
    import pandas  # noqa: F401  (the one-liners import it themselves)
except ImportError:
    print("pandas is not installed (Debian's python3-pandas)")
    sys.exit(77)

COLUMNS = ["slot", "vp", "s", "a_0", "a_1", "b_0", "b_1", "beta_0", "beta_1", "gamma_0", "gamma_1"]


def bits(x):
    return struct.pack("<d", float(x))


def texts(names):
    """The files named, each folder replaced by its *.md files in name order."""
    found = []
    for name in names:
        found.extend(sorted(glob.glob(os.path.join(name, "*.md"))) if os.path.isdir(name) else [name])
    return found


def one_liners(names):
    """The one python block of the texts that reads the scan outputs."""
    blocks = []
    for text in texts(names):
        found = re.findall(r"^```python\n(.*?)^```", open(text, encoding="utf-8").read(), re.S | re.M)
        blocks.extend(b for b in found if "read_csv" in b)
    if len(blocks) != 1:
        sys.exit("expected one python block with read_csv in %s, found %d" % (" ".join(names), len(blocks)))
    return blocks[0]


def rows_of(path, separator):
    """The data rows of a listing as text fields (the header line skipped)."""
    with open(path, encoding="ascii") as f:
        lines = f.read().splitlines()
    return [line.split(separator) for line in lines[1:]]


def check(name, frame, expected):
    if list(frame.columns) != COLUMNS:
        sys.exit("%s: columns %s, expected %s" % (name, list(frame.columns), COLUMNS))
    if len(frame) != len(expected):
        sys.exit("%s: %d rows, expected %d" % (name, len(frame), len(expected)))
    if str(frame["slot"].dtype) != "int64":
        sys.exit("%s: slot is %s, expected int64" % (name, frame["slot"].dtype))
    for i, row in enumerate(expected):
        if int(frame["slot"].iloc[i]) != int(row[0]):
            sys.exit("%s row %d: slot %s, expected %s" % (name, i, frame["slot"].iloc[i], row[0]))
        for column, text in zip(COLUMNS[1:], row[1:]):
            got = frame[column].iloc[i]
            if bits(got) != bits(text):
                sys.exit("%s row %d %s: read %r, written %s" % (name, i, column, float(got), text))


def main(vpexplore, *names):
    code = one_liners(names)
    with tempfile.TemporaryDirectory() as folder:
        # Thirteen values per axis (i / 12: no binary fractions), accurate moments, many slots.
        scan = [vpexplore, "scan", "--points", "13", "--slots", "3000", "--moment", "accurate"]
        for fmt in ("tsv", "csv", "json"):
            subprocess.run(scan + ["--format", fmt, "-o", os.path.join(folder, "scan." + fmt)], check=True)
        names = {}
        os.chdir(folder)
        exec(code, names)
        csv_rows = rows_of("scan.csv", ",")
        if len(csv_rows) < 50:
            sys.exit("the scan has only %d rows" % len(csv_rows))
        check("from_tsv", names["from_tsv"], rows_of("scan.tsv", "\t"))
        check("from_csv", names["from_csv"], csv_rows)
        check("from_json", names["from_json"], csv_rows)  # the same %.17g numbers as the csv
        os.chdir("/")
    print("the one-liners read %d rows of each format bit for bit" % len(csv_rows))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
