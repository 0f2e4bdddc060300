#!/usr/bin/env python3
"""Runs sweep_bench once (JSON), vpscan once and `vpexplore point -` on 10^6 points, and prints the
headline figures of that one run.

Usage: bench/ratios.py [BUILD_DIR] [--json FILE] [--baseline OTHER_BUILD_DIR] [--quick]
BUILD_DIR defaults to ./build; --json also keeps the benchmark's raw JSON. --baseline names the build
of another checkout (e.g. the commit before a change): its fast_full_sweep runs alternately with
this build's, and the ratio of the medians is printed. Figures are medians over the repetitions of
each benchmark (the reference step runs once); the thread counts are those sweep_bench runs, up to
the threads this process may run on. --quick runs only the short benchmarks, briefly, and
vpexplore point - on 10^4 points: a check that the script and the benchmarks still run, whose
figures mean little. Errors: one line on stderr, exit 1.

       bench/ratios.py BUILD_DIR --engines OTHER_BUILD_DIR [--rounds N]
runs the engine benchmarks of both builds in turns, N rounds (default 3), and prints the medians over
every repetition of every round: the two engines side by side (wall time and blocks meeting the exact
test), the thread table of both, and the machine's ceiling (independent one-thread sweeps at once,
one per available thread).
"""

import json
import os
import re
import statistics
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
    return re.sub(r"/(iterations|repeats):\d+|/real_time|/process_time", "", run_name)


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


ENGINE_RUNS = r"^(fast_full_sweep/crossed:0/accurate:0|parallel_sweep_200|parallel_sweep_400)/"
CEILING_RUNS = r"^independent_sweeps_200/"
# --quick: the benchmarks that take well under a second each, at a minimum time of 10 ms.
QUICK_RUNS = r"^(zoomed_sweep/zoom:1|point_batch/accurate:0|block_filter_vector|block_filter_scalar)"
QUICK_MIN_TIME = "0.01"


def thread_counts(keys):
    """The thread counts of parallel_sweep_200 among the benchmark keys, smallest first."""
    prefix = "parallel_sweep_200/threads:"
    return sorted(int(key[len(prefix):]) for key in keys if key.startswith(prefix))


def single_runs(bench, pattern):
    """Every single (not aggregate) run of the benchmarks matching pattern, by benchmark name."""
    done = subprocess.run([bench, "--benchmark_format=json", f"--benchmark_filter={pattern}"], capture_output=True,
                          text=True)
    if done.returncode != 0:
        fail(f"{bench} exited with {done.returncode}: {done.stderr.strip()[-200:]}")
    runs = {}
    for run in json.loads(done.stdout)["benchmarks"]:
        if run.get("error_occurred"):
            fail(f"{run['name']}: {run.get('error_message', 'error')}")
        if run["run_type"] != "aggregate":
            runs.setdefault(key_of(run["run_name"]), []).append(run)
    return runs


def compare(build, baseline, rounds):
    """The engine benchmarks of build and baseline in turns, then their medians side by side."""
    benches = {}
    for name, folder in (("new", build), ("base", baseline)):
        benches[name] = os.path.join(folder, "bench", "sweep_bench")
        if not os.access(benches[name], os.X_OK):
            fail(f"{benches[name]} not found; build with VPSCAN_BENCH=ON first")
    model, cpus = machine()
    samples = {"new": {}, "base": {}, "ceiling": {}}
    loads = []
    for _ in range(rounds):
        loads.append(load_average())
        for name in ("new", "base"):
            for key, runs in single_runs(benches[name], ENGINE_RUNS).items():
                samples[name].setdefault(key, []).extend(runs)
        for key, runs in single_runs(benches["new"], CEILING_RUNS).items():
            samples["ceiling"].setdefault(key, []).extend(runs)
    loads.append(load_average())

    def median(name, key, field):
        runs = samples[name].get(key)
        if not runs:
            fail(f"benchmark {key} missing from the {name} runs")
        if field == "wall":
            return statistics.median(seconds(r) for r in runs)
        if field == "cpu":
            return statistics.median(r["cpu_time"] * SECONDS_PER_UNIT[r["time_unit"]] for r in runs)
        return statistics.median(r[field] for r in runs)

    threads = thread_counts(samples["new"])
    if not threads:
        fail("parallel_sweep_200 missing from the new runs")
    most = threads[-1]
    print(f"machine: {model}, {cpus} logical CPUs")
    print(f"load average (1, 5, 15 min) at the start of each round and at the end: {' | '.join(loads)}")
    print(f"{rounds} rounds; figures are medians over every repetition of every round")
    print()
    print(f"{'benchmark':34s} {'base s':>8s} {'new s':>8s} {'faster':>7s} {'base exact':>12s} {'new exact':>12s} "
          f"{'fewer':>7s}")
    keys = ["fast_full_sweep/crossed:0/accurate:0"] + [f"parallel_sweep_200/threads:{t}" for t in threads] + \
        [f"parallel_sweep_400/threads:{most}"]
    for key in keys:
        base, new = median("base", key, "wall"), median("new", key, "wall")
        base_exact, new_exact = median("base", key, "exact_tested"), median("new", key, "exact_tested")
        print(f"{key:34s} {base:8.3f} {new:8.3f} {100 * (1 - new / base):6.1f}% {base_exact:12.4g} "
              f"{new_exact:12.4g} {base_exact / max(new_exact, 1):6.1f}x")
    print()
    print("threads, 200 points per axis: wall s, speed-up over one thread, process CPU s, blocks meeting the exact test")
    for name in ("base", "new"):
        one = median(name, "parallel_sweep_200/threads:1", "wall")
        for t in threads:
            key = f"parallel_sweep_200/threads:{t}"
            wall = median(name, key, "wall")
            print(f"  {name:4s} {t:2d} threads  {wall:8.3f} s  {one / wall:6.2f}x  {median(name, key, 'cpu'):8.2f} s  "
                  f"{median(name, key, 'exact_tested'):12.4g}")
    one = median("ceiling", "independent_sweeps_200/runs:1", "wall")
    every = median("ceiling", f"independent_sweeps_200/runs:{most}", "wall")
    print(f"  ceiling: {most} independent one-thread sweeps at once {every:.3f} s against one alone {one:.3f} s: "
          f"efficiency {one / every:.2f}, at most {most * one / every:.1f}x on {most} threads")


def main(argv):
    args = argv[1:]
    if "--engines" in args:
        at = args.index("--engines")
        if at + 1 >= len(args):
            fail("--engines needs a build folder")
        baseline = args[at + 1]
        del args[at:at + 2]
        rounds = 3
        if "--rounds" in args:
            at = args.index("--rounds")
            if at + 1 >= len(args) or not args[at + 1].isdigit() or int(args[at + 1]) < 1:
                fail("--rounds needs a whole number from 1")
            rounds = int(args[at + 1])
            del args[at:at + 2]
        compare(args[0] if args else "build", baseline, rounds)
        return
    json_path = None
    baseline = None
    quick = "--quick" in args
    if quick:
        args.remove("--quick")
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
    vpscan = os.path.join(build, "programs", "vpscan")
    vpexplore = os.path.join(build, "explorer", "vpexplore")
    for path in (bench, vpscan, vpexplore):
        if not os.access(path, os.X_OK):
            fail(f"{path} not found; build with VPSCAN_BENCH=ON first")

    model, cpus = machine()
    load_before = load_average()
    options = [f"--benchmark_filter={QUICK_RUNS}", f"--benchmark_min_time={QUICK_MIN_TIME}"] if quick else []
    done = subprocess.run([bench, "--benchmark_format=json"] + options, capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"sweep_bench exited with {done.returncode}: {done.stderr.strip()[-200:]}")
    if json_path:
        with open(json_path, "w") as f:
            f.write(done.stdout)
    runs = summaries(json.loads(done.stdout))
    load_after_bench = load_average()
    rss = peak_rss_kib(vpscan)
    stream_points = 10**4 if quick else 10**6
    stream = point_stream_seconds(vpexplore, stream_points, 1 if quick else 3)
    compared = against_baseline(bench, baseline) if baseline else {}

    def get(key):
        if key not in runs:
            fail(f"benchmark {key} missing from the run")
        return runs[key]

    print(f"machine: {model}, {cpus} logical CPUs")
    print(f"load average: {load_before} before the benchmarks, {load_after_bench} after")
    print()
    if not runs:
        fail("sweep_bench ran no benchmark")
    if not quick:
        reference = get("reference_one_step/crossed:0")
        projected = reference["projected_full_sweep_s"]
        fast = {(c, a): seconds(get(f"fast_full_sweep/crossed:{c}/accurate:{a}")) for c in (0, 1) for a in (0, 1)}
        parallel = {t: seconds(get(f"parallel_sweep_200/threads:{t}")) for t in thread_counts(runs)}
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
    print(f"vpexplore point - on 10^{len(str(stream_points)) - 1} points, csv, end to end (median of {1 if quick else 3})  "
          f"{stream:8.3f} s ({stream_points / stream:.3e} points/s)")
    if compared:
        print("fast engine against the baseline build, run alternately (median of 5 x 7):")
    for key, ((wall, cpu), (base_wall, base_cpu)) in compared.items():
        print(f"  {key}: wall {wall:7.4f} s / {base_wall:7.4f} s = {wall / base_wall:5.3f}, "
              f"CPU {cpu:7.4f} s / {base_cpu:7.4f} s = {cpu / base_cpu:5.3f}")
    print(f"peak RSS of a full vpscan run     {rss:10d} KiB")


if __name__ == "__main__":
    main(sys.argv)
