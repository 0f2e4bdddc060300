#!/usr/bin/env python3
"""First-order rounding bounds behind the zones of model/accurate_moment.cpp (mpmath, exact maths).

With m = (a^2 + b^2) / 2 and e = (a^2 - b^2) / (a^2 + b^2), every quantity below depends on e and beta
only (the moment is homogeneous of degree one in a^2, b^2), so each bound is maximised over a grid of
beta in [0, 1] at the zone limits, and over a few e inside the zone to show it peaks at the limit.
Units: u = 2^-53.
"""
from mpmath import mp, mpf, log

mp.dps = 40
U = mpf(2) ** -53
BETAS = [mpf(i) / 400 for i in range(401)] + [mpf("0.21132486540518713"), mpf("0.78867513459481287")]


def terms(e, beta):
    """The general formula's two terms T1 = S / (2 D^2) and T2 = W ln(a / b), divided by m, and their parts."""
    x, y, q = 1 + e, 1 - e, 1 - beta
    parts = [x**3 * beta**2, y**3 * q**2, x * x * y * beta * (4 - 7 * beta), x * y * y * q * (7 * beta - 3)]
    d = x - y
    c = 1 - 6 * beta * q
    k = 2 * x * x * y * y / d**3
    ln = log(x / y) / 2
    return parts, d, c, k, ln, sum(parts) / (2 * d * d), c * k * ln


def strict_bound(e, beta):
    """Relative first-order bound of the strict order of operations: every rounding bounded term by term."""
    x, y, q = 1 + e, 1 - e, 1 - beta
    (t1, t2, t3, t4), d, c, k, ln, first, second = terms(e, beta)
    p = first + second
    err_s = U * (10 * abs(t1) + 12 * abs(t2) + x * x * y * beta * (8 * abs(4 - 7 * beta) + 7 * beta) + 2 * abs(t3)
                 + x * y * y * q * (10 * abs(7 * beta - 3) + 7 * beta) + abs(t4))
    rel_d = U * ((x + y) / abs(d) + 1)      # D from squares rounded to double
    err_first = err_s / (2 * d * d) + abs(first) * (2 * rel_d + 2 * U)
    err_w = abs(k) * U * (18 * beta * q + abs(c)) + abs(c * k) * (8 * U + 3 * rel_d)
    err_ln = U + 2 * U * abs(ln)            # a / b rounded, log within 1 ulp
    err_second = abs(ln) * err_w + abs(c * k) * err_ln + U * abs(second)
    return (err_first + err_second + U * abs(p)) / abs(p)


def series_f(e, n=300):
    z = e * e
    return 2 * sum(z**j / ((2 * j - 1) * (2 * j + 1) * (2 * j + 3)) for j in range(1, n))


def series_bound(e, beta):
    """Relative bound of m G, G = (1/3 + (beta - 1/2) e) + c F: e within 5u, F within 38u, c within 5.5u absolute."""
    f = series_f(e)
    c = 1 - 6 * beta * (1 - beta)
    t = (beta - mpf(1) / 2) * e
    g = mpf(1) / 3 + t + c * f
    err_g = U * (mpf(1) / 6 + 7 * abs(t) + 38 * abs(c) * f + mpf(5.5) * f + abs(mpf(1) / 3 + t) + abs(g))
    return err_g / g + 3 * U


def worst(fn, es):
    return max(fn(s * mpf(e), b) for e in es for s in (1, -1) for b in BETAS)


def main():
    kappa = lambda e, b: (lambda r: (abs(r[5]) + abs(r[6])) / abs(r[5] + r[6]))(terms(e, b))
    share = lambda e, b: (lambda r: abs(r[6]) / abs(r[5] + r[6]))(terms(e, b))
    print("middle zone 3/5 <= |e| < 4/5: kappa <= %s, |T2|/|P| <= %s" % (
        mp.nstr(worst(kappa, [0.6, 0.7, 0.79]), 4), mp.nstr(worst(share, [0.6, 0.7, 0.79]), 4)))
    print("strict zone |e| >= 4/5: first-order bound <= %s" % mp.nstr(
        worst(strict_bound, [0.8, 0.85, 0.9, 0.99, 1 - mpf(10)**-6, 1 - mpf(10)**-12]), 3))
    print("series zone |e| < 3/5: bound <= %s" % mp.nstr(worst(series_bound, [0, 0.3, 0.5, 0.6]), 3))
    z = mpf(0.36)
    print("series tail after 28 terms at |e| = 3/5: %s" % mp.nstr(2 * z**29 / (57 * 59 * 61 * (1 - z)), 3))


if __name__ == "__main__":
    main()
