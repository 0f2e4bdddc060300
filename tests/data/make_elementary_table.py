#!/usr/bin/env python3
"""Reference table of sin, cos and log1p at hard double arguments, 60 significant digits (mpmath).

Writes elementary_table.tsv beside this script. Each row is a function name, the argument (a double
as %.17g of its exact value's nearest, and as a hexadecimal float, which the test reads), and the
exact function value at that double to 60 digits. The arguments are where an enclosure is most
easily wrong: near 0, near pi/2 (the cosine's zero, the sine's top), either side of pi/4 (where
the enclosures reflect), and for log1p near 0, either side of 0.41 (where they switch form), around
powers of two of 1 + x, and very large.
Run with /usr/bin/python3 (Debian's mpmath).
"""
import os

from mpmath import mp, mpf, sin, cos, log1p, nstr, pi

mp.dps = 80


def nxt(x, k):
    """The double k steps above (k > 0) or below (k < 0) x."""
    import math
    for _ in range(abs(k)):
        x = math.nextafter(x, math.inf if k > 0 else -math.inf)
    return x


def main():
    import math
    quarter = math.pi / 2
    angles = [5e-324, 1e-300, 2.0 ** -60, 1e-10, 2.0 ** -27, 1e-3, 0.1, 0.5, 0.75,
              nxt(quarter / 2, -1), quarter / 2, nxt(quarter / 2, 1), 0.9, 1.0, 1.2, 1.5,
              1.5707963, 1.57079632679, nxt(quarter, -1000), nxt(quarter, -3), nxt(quarter, -1), quarter]
    logs = [5e-324, 1e-300, 1e-17, 2.0 ** -53, 1e-10, 2.0 ** -20, 1e-3, 0.1, nxt(0.41, -1), 0.41,
            nxt(0.41, 1), 0.5, nxt(1.0, -1), 1.0, nxt(1.0, 1), 2.0, 3.0, 7.0, 1e3, 2.0 ** 52 - 1,
            2.0 ** 53, 1e10, 1e300, 1.7976931348623157e308]
    rows = []
    for t in angles:
        rows.append(("sin", t, sin(mpf(t))))
        rows.append(("cos", t, cos(mpf(t))))
    for x in logs:
        rows.append(("log1p", x, log1p(mpf(x))))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "elementary_table.tsv")
    with open(path, "w") as out:
        out.write("# function\targument\targument (hex)\tvalue (60 digits); made by make_elementary_table.py\n")
        for name, x, v in rows:
            out.write(f"{name}\t{x!r}\t{float(x).hex()}\t{nstr(v, 60, min_fixed=-1, max_fixed=-1)}\n")


if __name__ == "__main__":
    main()
