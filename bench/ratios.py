#!/usr/bin/env python3
"""Runs sweep_bench once (JSON) and vpscan once, and prints the headline figures of that one run.

Usage: bench/ratios.py [BUILD_DIR] [--json FILE]
BUILD_DIR defaults to ./build; --json also keeps the benchmark's raw JSON. Figures are medians over the
repetitions of each benchmark (the reference step runs once). Errors: one line on stderr, exit 1.
"""

import json
import os
import re
import subprocess
import sys
import tempfile


def fail(message):
    print(f"ratios: {message}", file=sys.stderr)
    sys.exit(1)


def machine():
    """CPU model name and logical CPU count from lscpu."""
    fields = {}
    for line in subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout.splitlines():
        key, _, value = line.partition(":")
        fields[key.strip()] = value.strip()
    return fields.get("Model name", "?"), fields.get("CPU(s)", "?")


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


SECONDS_PER_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def key_of(run_name):
    """Benchmark name without the iteration, repetition and timing suffixes."""
    return re.sub(r"/(iterations|repeats):\d+|/real_time", "", run_name)


def summaries(report):
    """Per benchmark: its median aggregate, or its single run when it has no aggregates."""
    single, median = {}, {}
    for run in report["benchmarks"]:
        if run.get("error_occurred"):
            fail(f"{run['name']}: {run.get('error_message', 'error')}")
        key = key_of(run["run_name"])
        if run["run_type"] == "aggregate":
            if run.get("aggregate_name") == "median":
                median[key] = run
        else:
            single[key] = run
    return {**single, **median}


def seconds(run):
    return run["real_time"] * SECONDS_PER_UNIT[run["time_unit"]]


def peak_rss_kib(vpscan):
    """Peak resident set of one full vpscan run, in KiB (GNU time's %M)."""
    with tempfile.NamedTemporaryFile(mode="r") as out:
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name, vpscan], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            fail(f"{vpscan} exited with {done.returncode}")
        return int(out.read().split()[-1])


def main(argv):
    args = argv[1:]
    json_path = None
    if "--json" in args:
        at = args.index("--json")
        if at + 1 >= len(args):
            fail("--json needs a file name")
        json_path = args[at + 1]
        del args[at:at + 2]
    build = args[0] if args else "build"
    bench = os.path.join(build, "bench", "sweep_bench")
    vpscan = os.path.join(build, "deliverables", "vpscan")
    for path in (bench, vpscan):
        if not os.access(path, os.X_OK):
            fail(f"{path} not found; build with VPSCAN_BENCH=ON first")

    model, cpus = machine()
    load_before = load_average()
    done = subprocess.run([bench, "--benchmark_format=json"], capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"sweep_bench exited with {done.returncode}: {done.stderr.strip()[-200:]}")
    if json_path:
        with open(json_path, "w") as f:
            f.write(done.stdout)
    runs = summaries(json.loads(done.stdout))
    load_after_bench = load_average()
    rss = peak_rss_kib(vpscan)

    def get(key):
        if key not in runs:
            fail(f"benchmark {key} missing from the run")
        return runs[key]

    reference = get("reference_one_step/crossed:0")
    projected = reference["projected_full_sweep_s"]
    fast = {(c, a): seconds(get(f"fast_full_sweep/crossed:{c}/accurate:{a}")) for c in (0, 1) for a in (0, 1)}
    parallel = {t: seconds(get(f"parallel_sweep_200/threads:{t}")) for t in (1, 2, 4, 8)}

    print(f"machine: {model}, {cpus} logical CPUs")
    print(f"load average: {load_before} before the benchmarks, {load_after_bench} after")
    print()
    print("reference engine, one outer step (10^8 points, run once):")
    print(f"  step time                       {seconds(reference):10.2f} s")
    print(f"  points per second               {reference['points_per_second']:10.3e}")
    print(f"  projected full sweep (x100)     {projected:10.0f} s")
    print("fast engine, full default sweep (10^10 points, one thread, median of 7):")
    for (c, a), t in fast.items():
        label = f"{'crossed' if c else 'direct'}, {'accurate' if a else 'strict'}"
        print(f"  {label:30s}  {t:10.3f} s")
    print(f"  speed-up over reference (direct, strict)  {projected / fast[(0, 0)]:10.0f} x")
    print(f"  accurate / strict, direct       {fast[(0, 1)] / fast[(0, 0)]:10.2f}")
    print(f"  accurate / strict, crossed      {fast[(1, 1)] / fast[(1, 0)]:10.2f}")
    print("parallel engine, 200 points per axis (3.2e11 points, median of 3):")
    for t, time in parallel.items():
        print(f"  {t} thread{'s' if t > 1 else ' '}                       {time:10.3f} s   speed-up "
              f"{parallel[1] / time:5.2f}")
    filters = [k for k in runs if k.startswith("block_filter_vector")]
    if filters:
        print("block filter kernel on 64 units of the default grid against its final best (median of 5):")
        for key in filters:
            vector = runs[key]
            scalar = runs.get(key.replace("vector", "scalar"))
            line = f"  vector {vector['blocks_per_second']:10.3e} blocks/s"
            if scalar:
                line += f", scalar {scalar['blocks_per_second']:10.3e} blocks/s, ratio {seconds(scalar) / seconds(vector):5.2f}"
            print(line)
    print(f"peak RSS of a full vpscan run     {rss:10d} KiB")


if __name__ == "__main__":
    main(sys.argv)
