#!/usr/bin/env python3
"""Runs sweep_bench once (JSON), vpscan once and `vpexplore point -` on 10^6 points, and prints the
headline figures of that one run.

Usage: bench/ratios.py [BUILD_DIR] [--json FILE] [--baseline OTHER_BUILD_DIR]
BUILD_DIR defaults to ./build; --json also keeps the benchmark's raw JSON. --baseline names the build
of another checkout (e.g. the commit before a change): its fast_full_sweep runs alternately with
this build's, and the ratio of the medians is printed. Figures are medians over the repetitions of
each benchmark (the reference step runs once). Errors: one line on stderr, exit 1.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time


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


def repetition_seconds(report, prefix):
    """Per benchmark whose key starts with prefix: (wall, CPU) time of every repetition."""
    times = {}
    for run in report["benchmarks"]:
        if run["run_type"] != "aggregate" and key_of(run["run_name"]).startswith(prefix):
            cpu = run["cpu_time"] * SECONDS_PER_UNIT[run["time_unit"]]
            times.setdefault(key_of(run["run_name"]), []).append((seconds(run), cpu))
    return times


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def against_baseline(bench, baseline_bench, rounds=5):
    """fast_full_sweep of both builds, alternately: per benchmark the median wall and CPU times of
    both, ((ours wall, ours CPU), (theirs wall, theirs CPU)). On a loaded machine the CPU time is
    the steadier of the two."""
    ours, theirs = {}, {}
    for _ in range(rounds):
        for program, into in ((bench, ours), (baseline_bench, theirs)):
            done = subprocess.run([program, "--benchmark_format=json", "--benchmark_filter=fast_full_sweep"],
                                  capture_output=True, text=True)
            if done.returncode != 0:
                fail(f"{program} exited with {done.returncode}")
            for key, times in repetition_seconds(json.loads(done.stdout), "fast_full_sweep").items():
                into.setdefault(key, []).extend(times)
    def medians(times):
        return median([t[0] for t in times]), median([t[1] for t in times])

    return {key: (medians(ours[key]), medians(theirs[key])) for key in ours if key in theirs}


def point_stream_seconds(vpexplore, count=1000000, runs=3):
    """Median wall time of `vpexplore point - --format csv` on `count` points (one thread)."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "points.txt")
        with open(path, "w") as f:
            for i in range(count):
                f.write(f"{(i % 97) / 96!r} {(i % 89) / 88!r} {(i % 13) / 12!r} {(i % 7) / 6!r} {(i % 101) / 100!r}\n")
        times = []
        for _ in range(runs):
            with open(path) as points:
                start = time.monotonic()
                done = subprocess.run([vpexplore, "point", "-", "--format", "csv"], stdin=points,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                times.append(time.monotonic() - start)
            if done.returncode != 0:
                fail(f"vpexplore point - exited with {done.returncode}: {done.stderr.decode()[-200:]}")
        return median(times)


def main(argv):
    args = argv[1:]
    json_path = None
    baseline = None
    if "--json" in args:
        at = args.index("--json")
        if at + 1 >= len(args):
            fail("--json needs a file name")
        json_path = args[at + 1]
        del args[at:at + 2]
    if "--baseline" in args:
        at = args.index("--baseline")
        if at + 1 >= len(args):
            fail("--baseline needs a build folder")
        baseline = os.path.join(args[at + 1], "bench", "sweep_bench")
        del args[at:at + 2]
        if not os.access(baseline, os.X_OK):
            fail(f"{baseline} not found")
    build = args[0] if args else "build"
    bench = os.path.join(build, "bench", "sweep_bench")
    vpscan = os.path.join(build, "deliverables", "vpscan")
    vpexplore = os.path.join(build, "explorer", "vpexplore")
    for path in (bench, vpscan, vpexplore):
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
    stream = point_stream_seconds(vpexplore)
    compared = against_baseline(bench, baseline) if baseline else {}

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
    zoomed = {z: runs.get(f"zoomed_sweep/zoom:{z}") for z in range(4)}
    if all(zoomed.values()):
        print("zoomed scans, 60 values per axis (7.8e8 points, one thread, median of 5), ns per point:")
        labels = ["the full box", "the box where the frontier ends", "that box, slots over vp 0.07:0.0834",
                  "the full box, slots as narrow (74627)"]
        for z, label in enumerate(labels):
            print(f"  {label:38s}  {zoomed[z]['ns_per_point']:8.4f}")
        print(f"  zoomed box / full box              {zoomed[1]['ns_per_point'] / zoomed[0]['ns_per_point']:8.2f}")
    for accurate in (0, 1):
        batch = runs.get(f"point_batch/accurate:{accurate}")
        if batch:
            print(f"point_batch, 10^6 records ({'accurate' if accurate else 'strict'})  {seconds(batch):8.3f} s "
                  f"({batch['points_per_second']:.3e} points/s)")
    print(f"vpexplore point - on 10^6 points, csv, end to end (median of 3)  {stream:8.3f} s "
          f"({1e6 / stream:.3e} points/s)")
    if compared:
        print("fast engine against the baseline build, run alternately (median of 5 x 7):")
    for key, ((wall, cpu), (base_wall, base_cpu)) in compared.items():
        print(f"  {key}: wall {wall:7.4f} s / {base_wall:7.4f} s = {wall / base_wall:5.3f}, "
              f"CPU {cpu:7.4f} s / {base_cpu:7.4f} s = {cpu / base_cpu:5.3f}")
    print(f"peak RSS of a full vpscan run     {rss:10d} KiB")


if __name__ == "__main__":
    main(sys.argv)
