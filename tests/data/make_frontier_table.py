#!/usr/bin/env python3
"""Reference table of the model's smallest s over gamma_0, and of vp, 40 significant digits (mpmath).

Writes frontier_table.tsv beside this script. Each row is a_0, b_0, beta_0, beta_1 (doubles, %.17g, so
that they read back as the same doubles), the pairing, then, for those doubles in exact arithmetic:
    s_min = min over gamma_0 in [0, 1] of 1/3 + P_0 + P_1 - (T_0 + T_1) / 3,
    vp    = (P_0 - C_0) + (P_1 - C_1),
with the moment's four cases (a zero, b zero, a equal to b within 1e-10, the general formula), the
mixing terms T_i = A_i (1 + g_i) + B_i (2 - g_i) + E_i sqrt(g_i (1 - g_i)) (A = a^2 beta,
B = b^2 (1 - beta), E = 2 a b sqrt(beta (1 - beta)), g_1 = g_0 direct, 1 - g_0 crossed) and the
correction C_i = (A_i + B_i)^2 / (2 (a_i^2 + b_i^2)). T_0 + T_1 is concave in gamma_0, so its
maximum is found by golden-section search to far below the printed digits. Nothing here uses the
closed forms of the C++ code.
Run with /usr/bin/python3 (Debian's mpmath).
"""
import os
import random

from mpmath import mp, mpf, log, sqrt, nstr

mp.dps = 60
EPS = mpf("1e-10")


def moment(a, b, beta):
    if abs(a) <= EPS:
        return b * b * (1 - beta) ** 2 / 2
    if abs(b) <= EPS:
        return a * a * beta ** 2 / 2
    if abs(a - b) <= EPS:
        return a * a / 3
    d = a * a - b * b
    s = (a**6 * beta**2 + b**6 * (1 - beta)**2 + a**4 * b**2 * beta * (4 - 7 * beta)
         + a**2 * b**4 * (1 - beta) * (7 * beta - 3))
    w = (1 - 6 * beta * (1 - beta)) * 2 * a**4 * b**4 / d**3
    return s / (2 * d * d) + w * log(a / b)


def correction(a, b, beta):
    if abs(a) <= EPS and abs(b) <= EPS:
        return mpf(0)
    x = a * a * beta + b * b * (1 - beta)
    return x * x / (2 * (a * a + b * b))


def mixing(a, b, beta, g):
    return (a * a * beta * (1 + g) + b * b * (1 - beta) * (2 - g)
            + 2 * a * b * sqrt(beta * (1 - beta)) * sqrt(g * (1 - g)))


def figures(a0, b0, beta0, beta1, crossed):
    a0, b0, beta0, beta1 = mpf(a0), mpf(b0), mpf(beta0), mpf(beta1)
    a1 = sqrt(1 - (b0 if crossed else a0) ** 2)
    b1 = sqrt(1 - (a0 if crossed else b0) ** 2)
    p0, p1 = moment(a0, b0, beta0), moment(a1, b1, beta1)

    def total(g):
        return mixing(a0, b0, beta0, g) + mixing(a1, b1, beta1, 1 - g if crossed else g)

    lo, hi = mpf(0), mpf(1)
    ratio = (sqrt(5) - 1) / 2
    for _ in range(300):
        m1, m2 = hi - ratio * (hi - lo), lo + ratio * (hi - lo)
        if total(m1) < total(m2):
            lo = m1
        else:
            hi = m2
    best = max(total((lo + hi) / 2), total(mpf(0)), total(mpf(1)))
    s = mpf(1) / 3 + p0 + p1 - best / 3
    vp = (p0 - correction(a0, b0, beta0)) + (p1 - correction(a1, b1, beta1))
    return s, vp


def main():
    rng = random.Random(20261219)
    points = [
        (0.0, 0.0, 0.0, 0.0), (1.0, 1.0, 0.5, 0.5), (0.0, 1.0, 0.5, 0.5), (1.0, 0.0, 0.3, 0.7),
        (0.5, 0.5, 0.2, 0.9), (0.97017052755614153, 0.24242348785016277, 0.5, 0.5),
        (0.99462771966426156, 0.10351666706938352, 0.6432277128844307, 0.6432277167085243),
        (0.999, 0.001, 0.25, 0.75), (0.125, 0.125, 0.125, 0.125), (0.4, 0.2, 0.6, 0.1),
        (0.70710678118654757, 0.70710678118654746, 0.5, 0.5), (0.9999999999, 0.3, 0.0, 1.0),
    ]
    for gap in [3e-11, 2e-10, 1e-9, 1e-7, 1e-5, 1e-3, 0.05]:  # across the equal-coefficient band and near it
        a = rng.uniform(0.05, 0.95)
        points.append((a, a - gap, rng.random(), rng.random()))
        points.append((a - gap, a, rng.random(), rng.random()))
    for _ in range(24):
        points.append(tuple(rng.random() for _ in range(4)))
    rows = []
    for i, p in enumerate(points):
        crossed = i % 2 == 1
        s, vp = figures(*p, crossed)
        rows.append("\t".join(["%.17g" % v for v in p] + ["crossed" if crossed else "direct", nstr(s, 40), nstr(vp, 40)]))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "frontier_table.tsv")
    with open(path, "w") as out:
        out.write("# a_0\tb_0\tbeta_0\tbeta_1\tpairing\ts_min over gamma_0\tvp (exact, 40 digits); made by "
                  "make_frontier_table.py\n")
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
