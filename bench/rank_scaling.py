#!/usr/bin/python3
"""Ranks against threads, and the cost of checkpoints, measured side by side in one run.

Usage: bench/rank_scaling.py [BUILD_DIR] [--points N] [--runs R] [--no-exchange]
Times `vpexplore scan --points N --moment accurate` (default 400 points, 7 runs each) as one
process on every thread it may run on (T, e.g. 15) and as vpexplore-mpi on 1 x T ranks x threads
and on the splits of T into more ranks (3 x 5 and 5 x 3 for 15; mpirun --bind-to none), also with
the ranks exchanging their winners every 0.05 s (bench/vpexplore-mpi-exchange, built
with the benchmarks), the runs of all set-ups interleaved so that the machine's load falls on all alike;
then the same scan with --checkpoint at the default interval and at 0.1 s, for the cost of one save.
--no-exchange leaves out the two exchanging set-ups (the slowest, two to three times the others).
Prints medians (wall seconds) and ratios. Errors: one line on stderr, exit 1.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time


def fail(message):
    print(f"rank_scaling: {message}", file=sys.stderr)
    sys.exit(1)


def timed(command, env):
    start = time.perf_counter()
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        fail(f"{' '.join(command)}: exit {done.returncode}: {done.stderr.strip()}")
    return seconds


def rank_splits(threads):
    """(ranks, threads per rank) using all `threads`: every split into 1 < ranks < threads, else two
    ranks sharing them (for primes and the smallest machines)."""
    splits = [(ranks, threads // ranks) for ranks in range(2, threads) if threads % ranks == 0]
    return splits or [(2, max(1, threads // 2))]


def main(argv):
    build, points, runs, exchange = "build", 400, 7, True
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--points":
            points = int(args.pop(0))
        elif arg == "--runs":
            runs = int(args.pop(0))
        elif arg == "--no-exchange":
            exchange = False
        else:
            build = arg
    explore = os.path.join(build, "explorer", "vpexplore")
    explore_mpi = os.path.join(build, "mpi", "vpexplore-mpi")
    explore_exchange = os.path.join(build, "bench", "vpexplore-mpi-exchange")
    for program in (explore, explore_mpi) + ((explore_exchange,) if exchange else ()):
        if not os.access(program, os.X_OK):
            fail(f"{program} is missing: build the ci preset (with the benchmarks) first")
    env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    scan = ["scan", "--points", str(points), "--moment", "accurate", "--progress", "never"]
    mpirun = ["mpirun", "--oversubscribe", "--bind-to", "none"]
    threads = len(os.sched_getaffinity(0))
    one_process = f"1 process x {threads} threads"
    setups = {
        one_process: [explore] + scan + ["--threads", str(threads)],
        f"mpi 1 x {threads}": mpirun + ["-n", "1", explore_mpi] + scan + ["--threads", str(threads)],
    }
    for ranks, per_rank in rank_splits(threads):
        setups[f"mpi {ranks} x {per_rank}"] = mpirun + ["-n", str(ranks), explore_mpi] + scan + [
            "--threads", str(per_rank)]
    if exchange:
        for ranks, per_rank in rank_splits(threads):
            setups[f"mpi {ranks} x {per_rank}, exchanging winners every 0.05 s"] = mpirun + [
                "-n", str(ranks), explore_exchange] + scan + ["--threads", str(per_rank)]
    setups["mpi 1 x 1, scan --points 4 (start-up)"] = mpirun + ["-n", "1", explore_mpi, "scan", "--points", "4"]
    with tempfile.TemporaryDirectory() as folder:
        checkpoint = os.path.join(folder, "scan.ckpt")
        every_minute = f"1 x {threads}, --checkpoint (every 60 s)"
        often = f"1 x {threads}, --checkpoint-every 0.1"
        setups[every_minute] = [explore] + scan + ["--threads", str(threads), "--checkpoint", checkpoint]
        setups[often] = setups[every_minute] + ["--checkpoint-every", "0.1"]
        times = {name: [] for name in setups}
        for _ in range(runs):
            for name, command in setups.items():
                if os.path.exists(checkpoint):
                    os.remove(checkpoint)
                times[name].append(timed(command, env))
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    base = statistics.median(times[one_process])
    print(f"vpexplore scan --points {points} --moment accurate, {runs} runs each, load average after: {load}")
    for name, values in times.items():
        median = statistics.median(values)
        print(f"  {name:40s} median {median:7.3f} s  ({min(values):.3f} .. {max(values):.3f})  "
              f"ratio to one process {median / base:.3f}")
    saves = base / 0.1
    fast = statistics.median(times[often])
    print(f"  one save costs about {(fast - base) / saves * 1000:.2f} ms of wall time "
          f"(about {saves:.0f} saves at 0.1 s); at 60 s intervals: {(fast - base) / saves / 60 * 100:.4f}% of a scan")


if __name__ == "__main__":
    main(sys.argv[1:])
