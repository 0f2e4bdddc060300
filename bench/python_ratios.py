#!/usr/bin/python3
"""Times the Python module against its goals in one run and prints the figures and ratios.

Usage: bench/python_ratios.py [BUILD_DIR] [--repeat N] [--quick]
BUILD_DIR (default ./build/release) holds python/vpscan and explorer/vpexplore. Figures are medians
over N runs (default 9); scan() and `vpexplore scan` alternate, so that load on a shared machine
falls on both alike. Run with the interpreter the module was built for (its numpy). --quick: 10^4
points, one 20-point grid, one run each: a check that the script and the module still run, whose
figures mean little.

- evaluate(): 10^6 random points, strict moments, one thread (the call does not spawn any), in
  points per second; goal at least 5 * 10^6. Also the library loop alone (evaluate_into on ready
  arrays) to show the share of the Python front.
- scan() against `vpexplore scan --format json -o FILE` (a whole process, start to exit) with the
  same settings, both on every core; goal: ratio at most 1.05.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def fail(message):
    print("python_ratios: " + message, file=sys.stderr)
    sys.exit(1)


def machine():
    """CPU model name and logical CPU count from lscpu."""
    fields = {}
    for line in subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout.splitlines():
        key, _, value = line.partition(":")
        fields[key.strip()] = value.strip()
    return fields.get("Model name", "?"), fields.get("CPU(s)", "?")


def seconds(call):
    """Wall time of one call."""
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--repeat", type=int, default=9)
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    count, grids = (10**4, (20,)) if args.quick else (10**6, (100, 200))
    if args.quick:
        args.repeat = 1
    package = os.path.join(args.build, "python")
    vpexplore = os.path.join(args.build, "explorer", "vpexplore")
    if not os.path.isdir(os.path.join(package, "vpscan")) or not os.access(vpexplore, os.X_OK):
        fail("no python/vpscan or explorer/vpexplore in " + args.build)
    sys.path.insert(0, package)
    import numpy as np
    import vpscan
    from vpscan import _vpscan

    model, cpus = machine()
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    print("machine: {}, {} logical CPUs, load average {}".format(model, cpus, load))

    n = count
    points = np.random.default_rng(2024).random((5, n))
    vpscan.evaluate(*points)  # warm-up: page in the code and the output
    call = [seconds(lambda: vpscan.evaluate(*points)) for _ in range(args.repeat)]
    out = np.empty(n, dtype=vpscan.RECORD_DTYPE)
    loop = [seconds(lambda: _vpscan.evaluate_into(*points, False, "strict", out)) for _ in range(args.repeat)]
    rate = n / statistics.median(call)
    print("evaluate, 10^{} strict points, one thread: {:.3f} s, {:.2e} points/s (goal >= 5e6: {})".format(
        len(str(n)) - 1, statistics.median(call), rate, "met" if rate >= 5e6 else "NOT met"))
    print("  library loop alone: {:.3f} s, {:.2e} points/s; the Python front adds {:.1%}".format(
        statistics.median(loop), n / statistics.median(loop), statistics.median(call) / statistics.median(loop) - 1))

    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, "scan.json")
        for grid in grids:
            command = [vpexplore, "scan", "--points", str(grid), "--format", "json", "--progress", "never", "-o", target]
            module, program = [], []
            vpscan.scan(points=grid)
            for _ in range(args.repeat):
                module.append(seconds(lambda: vpscan.scan(points=grid)))
                program.append(seconds(lambda: subprocess.run(command, check=True)))
            ratio = statistics.median(module) / statistics.median(program)
            print("scan, {} points per axis, all cores: scan() {:.4f} s, vpexplore scan {:.4f} s, ratio {:.3f}"
                  " (goal <= 1.05: {})".format(grid, statistics.median(module), statistics.median(program), ratio,
                                              "met" if ratio <= 1.05 else "NOT met"))


if __name__ == "__main__":
    main()
