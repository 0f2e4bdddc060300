#!/usr/bin/env python3
"""Reference table of general-case component moments, 50 significant digits (mpmath).

Writes moment_table.tsv beside this script. Each row is a, b, beta (doubles, written with %.17g so that
they read back as exactly the same doubles) and the exact general formula
    S / (2 D^2) + (1 - 6 beta (1 - beta)) 2 a^4 b^4 ln(a / b) / D^3
of those doubles, evaluated with 60 digits and written with 50. Every row lies in the general case:
a > 1e-10, b > 1e-10, |a - b| > 1e-10 in double arithmetic.
"""
import math
import os

from mpmath import mp, mpf, log, nstr

mp.dps = 60
EPS = 1e-10


def moment(a, b, beta):
    a, b, beta = mpf(a), mpf(b), mpf(beta)
    d = a * a - b * b
    s = (a**6 * beta**2 + b**6 * (1 - beta)**2 + a**4 * b**2 * beta * (4 - 7 * beta)
         + a**2 * b**4 * (1 - beta) * (7 * beta - 3))
    w = (1 - 6 * beta * (1 - beta)) * 2 * a**4 * b**4 / d**3
    return s / (2 * d * d) + w * log(a / b)


def general(a, b):
    return EPS < a <= 1 and EPS < b <= 1 and abs(a - b) > EPS


BETAS = [0.0, 0.5, 1.0, 0.21132486540518713, 0.1, 0.9, 0.3, 0.78867513459481287]


def main():
    rows = []

    def add(a, b):
        if general(a, b) and (a, b) not in {(r[0], r[1]) for r in rows}:
            rows.append((a, b, BETAS[len(rows) % len(BETAS)]))

    # Near the diagonal and away from it: a - b from just above 1e-10 to 0.5, a near 1, near 1e-10 and between.
    centres = [1.0, 0.999, 0.75, 0.5, 0.3, 0.1, 1e-2, 1e-3, 1e-5, 1e-7, 1e-9, 5e-10, 3e-10]
    gaps = [1.0000001e-10, 2e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 0.05, 0.1, 0.2, 0.3, 0.5]
    for i, a in enumerate(centres):
        for j, h in enumerate(gaps):
            if (i + j) % 2 == 0 or a + h > 1:
                add(a, a - h)
            else:
                add(a, a + h)
            if a in (1.0, 1e-2):
                add(a - h, a)

    # Either side of the accurate evaluation's zone limits |a^2 - b^2| / (a^2 + b^2) = 3/5 and 4/5.
    for a in [0.9, 0.003]:
        for e in [0.5999, 0.6001, 0.7999, 0.8001, -0.5999, -0.6001, -0.7999, -0.8001, 0.25, 0.95, 0.999999]:
            add(a, a * math.sqrt((1 - e) / (1 + e)))

    # Component 1 of the scan grid: neighbouring completed coefficients sqrt(1 - (k/99)^2).
    c1 = [math.sqrt(1.0 - (k / 99) * (k / 99)) for k in range(100)]
    for k, l in [(1, 0), (0, 1), (2, 1), (1, 2), (3, 2), (10, 9), (50, 49), (98, 97), (99, 98), (2, 0), (5, 3)]:
        add(c1[k], c1[l])

    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "moment_table.tsv")
    with open(path, "w") as out:
        out.write("# a\tb\tbeta\tmoment (exact general formula of these doubles, 50 digits); "
                  "made by make_moment_table.py\n")
        for a, b, beta in rows:
            value = nstr(moment(a, b, beta), 50, min_fixed=1, max_fixed=0)
            out.write("%.17g\t%.17g\t%.17g\t%s\n" % (a, b, beta, value))
    print(len(rows), "rows written to", path)


if __name__ == "__main__":
    main()
