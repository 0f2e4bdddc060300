#!/usr/bin/env python3
"""Peak memory of scans whose tables fill many slots, this build against another, in one run.

Usage: bench/scan_memory.py BUILD_DIR [--baseline OTHER_BUILD_DIR] [--rounds N] [--ranks R] [--quick]

Runs, alternately with each build's vpexplore, N rounds (default 3) of

    vpexplore scan --points 20 --slots 10000000 -j 1 and -j 8       (a listing of about 1.5 MB)
    vpexplore scan --vp-range 0:0.09 --points 20 --slots 10000000 -j 1
                                         (winners about one in 600 slots, a listing of about 1.5 MB)
    vpexplore scan --vp-range 0:0.09 --points 26 --slots 10000000 -j 1     (a listing of about 3.4 MB)
    vpexplore scan --vp-range 0:0.09 --points 40 --slots 100000000
                       (winners about one in 330 slots, most alone in their chunk of 64, 28 MB listed)
    vpexplore scan --points 100 --slots 100000000 -j 3              (a listing of about 437 MB)

and prints per command and build the median peak resident set (the child's ru_maxrss), wall and CPU
time, the listing's size and the ratio of the peaks; the listings of both builds must be the same
bytes. Then, once per round and build, a scan of 10^10 units that finishes in hours,

    vpexplore scan --axis a_0=0:1:100000 --axis b_0=0:1:100000 --points 2 -j 15
                   --checkpoint FILE --checkpoint-every 5     (stopped by SIGINT after 15 s)

whose peak, checkpoint size and units done are printed; its checkpoint must resume (for 2 s, stopped
the same way, with more units done). A build that refuses the scan (it cannot fit) says so. With --ranks R (and vpexplore-mpi in both builds) the first command also runs under
`mpirun -n R` with one thread per rank, and rank 0's peak is printed beside the largest other
rank's. --quick runs the first and third commands once per build, and the scan of 10^10 units for
2 s on 2 threads, and skips the others: a check that the script still runs. The machine, its logical CPUs and the load average at the start and the end are
printed too. Errors: one line on stderr, exit 1.
"""

import hashlib
import os
import resource
import statistics
import subprocess
import sys
import tempfile

SMALL = ["scan", "--points", "20", "--slots", "10000000"]
LARGE = ["scan", "--points", "100", "--slots", "100000000"]
# Nearly every slot of the window is reachable, so the winners lie scattered, about one in 600 slots.
WINDOW = ["scan", "--vp-range", "0:0.09", "--slots", "10000000"]
WIDE_WINDOW = ["scan", "--vp-range", "0:0.09", "--slots", "100000000"]
# 10^10 units of 8 points each: a few hundred runs of finished units, where a bitmap takes 1.25 GB.
HUGE = ["scan", "--axis", "a_0=0:1:100000", "--axis", "b_0=0:1:100000", "--points", "2"]


def fail(message):
    print(f"scan_memory: {message}", file=sys.stderr)
    sys.exit(1)


def machine():
    fields = {}
    for line in subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout.splitlines():
        key, _, value = line.partition(":")
        fields[key.strip()] = value.strip()
    return f"{fields.get('Model name', '?')}, {fields.get('CPU(s)', '?')} logical CPUs"


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def run_scan(program, args, output, folder):
    """Peak RSS (KiB), wall and CPU seconds of one scan into `output`, measured by GNU time (a
    process forked from this script would count the script's own peak too: Linux keeps the peak
    across exec)."""
    marks = os.path.join(folder, "time")
    done = subprocess.run(["/usr/bin/time", "-f", "%M %e %U %S", "-o", marks, program, *args, "-o", output],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        fail(f"{program} {' '.join(args)} exited with {done.returncode}: {done.stderr.decode(errors='replace').strip()}")
    with open(marks) as f:
        rss, wall, user, system = f.read().split()[-4:]
    return int(rss), float(wall), float(user) + float(system)


def units_done(stderr):
    """The N of "(N of M units done)" in a stopped scan's report, or None."""
    text = stderr.decode(errors="replace")
    at = text.find(" units done)")
    if at < 0:
        return None
    return int(text[:at].split("(")[-1].split()[0])


def run_stopped(program, threads, seconds, folder):
    """The scan of HUGE on `threads` threads, checkpointed every seconds / 3 and stopped by SIGINT after
    `seconds`: its peak RSS (KiB), checkpoint size and units done, or None when refused. Its checkpoint
    must resume: 2 s more, stopped the same way, with more units done."""
    checkpoint = os.path.join(folder, "huge.ckpt")
    marks = os.path.join(folder, "time")
    output = os.path.join(folder, "huge.listing")
    every = f"{seconds / 3:g}"
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", marks, "timeout", "-s", "INT", str(seconds), program,
                           *HUGE, "-j", str(threads), "--checkpoint", checkpoint, "--checkpoint-every", every, "-o", output],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode == 2 and b"needs about" in done.stderr:
        return None
    first = units_done(done.stderr)
    if done.returncode != 124 or first is None or not os.path.exists(checkpoint):
        fail(f"{program} {' '.join(HUGE)}: exit {done.returncode}, no stopped checkpoint: {done.stderr.decode(errors='replace')}")
    with open(marks) as f:
        rss = int(f.read().split()[-1])
    size = os.path.getsize(checkpoint)
    again = subprocess.run(["timeout", "-s", "INT", "2", program, "scan", "--resume", checkpoint, "-j", str(threads),
                            "-o", output], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    later = units_done(again.stderr)
    if again.returncode != 124 or later is None or later <= first:
        fail(f"the checkpoint of {program} {' '.join(HUGE)} did not resume: {again.stderr.decode(errors='replace')}")
    os.remove(checkpoint)
    return rss, size, first


def digest(path):
    """SHA-256 of a file, read in pieces (a listing may be hundreds of MB)."""
    sha = hashlib.sha256()
    with open(path, "rb") as f:
        for piece in iter(lambda: f.read(1 << 20), b""):
            sha.update(piece)
    return sha.hexdigest(), os.path.getsize(path)


def run_ranks(mpi_program, ranks, args, output, folder):
    """Rank 0's peak RSS (KiB) and the largest of the others' under mpirun, one thread per rank."""
    marks = os.path.join(folder, "rss")
    wrapper = 'exec /usr/bin/time -f %M -o "' + marks + '.$OMPI_COMM_WORLD_RANK" "$0" "$@"'
    env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    done = subprocess.run(["mpirun", "--oversubscribe", "--bind-to", "none", "-n", str(ranks), "sh", "-c", wrapper,
                           mpi_program, *args, "-j", "1", "-o", output], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, env=env)
    if done.returncode != 0:
        fail(f"mpirun -n {ranks} {mpi_program} exited with {done.returncode}: {done.stderr.decode(errors='replace')}")
    peaks = []
    for rank in range(ranks):
        with open(f"{marks}.{rank}") as f:
            peaks.append(int(f.read().split()[-1]))
    return peaks[0], max(peaks[1:], default=0)


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def main(argv):
    args = argv[1:]
    if not args or args[0].startswith("-"):
        fail("usage: bench/scan_memory.py BUILD_DIR [--baseline OTHER_BUILD_DIR] [--rounds N] [--ranks R] [--quick]")
    builds = {"this": args.pop(0)}
    rounds, ranks, quick = 3, 0, False
    while args:
        option = args.pop(0)
        if option == "--quick":
            quick = True
        elif option in ("--baseline", "--rounds", "--ranks") and args:
            value = args.pop(0)
            if option == "--baseline":
                builds["baseline"] = value
            elif not value.isdigit() or int(value) < (1 if option == "--rounds" else 2):
                fail(f"{option} needs a whole number (at least {1 if option == '--rounds' else 2})")
            elif option == "--rounds":
                rounds = int(value)
            else:
                ranks = int(value)
        else:
            fail(f"unknown or incomplete option {option}")
    programs = {}
    for name, folder in builds.items():
        program = os.path.join(folder, "explorer", "vpexplore")
        if not os.access(program, os.X_OK):
            fail(f"no vpexplore in {folder}")
        programs[name] = program
    if quick:
        rounds, ranks = 1, 0
    commands = [("points 20, 10^7 slots, -j 1", SMALL + ["-j", "1"])]
    if not quick:
        commands.append(("points 20, 10^7 slots, -j 8", SMALL + ["-j", "8"]))
    commands.append(("window 0:0.09, points 20, 10^7 slots, -j 1", WINDOW + ["--points", "20", "-j", "1"]))
    if not quick:
        commands.append(("window 0:0.09, points 26, 10^7 slots, -j 1", WINDOW + ["--points", "26", "-j", "1"]))
        commands.append(("window 0:0.09, points 40, 10^8 slots", WIDE_WINDOW + ["--points", "40"]))
        commands.append(("points 100, 10^8 slots, -j 3", LARGE + ["-j", "3"]))
    if ranks:
        for name, folder in builds.items():
            if not os.access(os.path.join(folder, "mpi", "vpexplore-mpi"), os.X_OK):
                fail(f"--ranks: no vpexplore-mpi in {folder}")
    print(f"machine: {machine()}")
    loads = [load_average()]
    figures = {}  # (command, build) -> list of (rss, wall, cpu)
    sizes = {}
    rank_figures = {}  # build -> list of (rank 0, largest other)
    huge_threads, huge_seconds = (2, 2) if quick else (15, 15)
    huge_figures = {}  # build -> list of (rss, checkpoint size, units done), or of None when refused
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(rounds):
            for label, command in commands:
                listings = {}
                for name, program in programs.items():
                    output = os.path.join(folder, f"{name}.listing")
                    figures.setdefault((label, name), []).append(run_scan(program, command, output, folder))
                    listings[name] = digest(output)
                    os.remove(output)
                if len(set(listings.values())) != 1:
                    fail(f"{label}: the builds' listings differ")
                sizes[label] = next(iter(listings.values()))[1]
            for name, program in programs.items():
                huge_figures.setdefault(name, []).append(run_stopped(program, huge_threads, huge_seconds, folder))
            for name, folder_of_build in builds.items() if ranks else ():
                output = os.path.join(folder, f"{name}.mpi.listing")
                mpi_program = os.path.join(folder_of_build, "mpi", "vpexplore-mpi")
                rank_figures.setdefault(name, []).append(run_ranks(mpi_program, ranks, SMALL, output, folder))
                os.remove(output)
    loads.append(load_average())
    print(f"load average (1, 5, 15 min) at the start and the end: {' | '.join(loads)}")
    print(f"medians over {rounds} round{'s' if rounds != 1 else ''}; peak resident set of the process")
    for label, _ in commands:
        print(f"{label} (listing of {sizes[label] / 1e6:.2f} MB):")
        peaks = {}
        for name in programs:
            runs = figures[(label, name)]
            peaks[name] = statistics.median(r[0] for r in runs)
            print(f"  {name:8} peak {mib(peaks[name]):>12}  wall {statistics.median(r[1] for r in runs):7.2f} s"
                  f"  CPU {statistics.median(r[2] for r in runs):7.2f} s")
        if "baseline" in peaks:
            print(f"  peak ratio this / baseline: {peaks['this'] / peaks['baseline']:.3f}")
    print(f"10^10 units, -j {huge_threads}, checkpoint every {huge_seconds / 3:g} s, stopped after {huge_seconds} s:")
    for name, runs in huge_figures.items():
        if any(r is None for r in runs):
            print(f"  {name:8} refused (needs more memory than there is)")
            continue
        print(f"  {name:8} peak {mib(statistics.median(r[0] for r in runs)):>12}  checkpoint"
              f" {statistics.median(r[1] for r in runs):,.0f} bytes  units done {statistics.median(r[2] for r in runs):,.0f}")
    for name, runs in rank_figures.items():
        print(f"mpirun -n {ranks}, points 20, 10^7 slots, {name}: rank 0 peak {mib(statistics.median(r[0] for r in runs))},"
              f" largest other rank {mib(statistics.median(r[1] for r in runs))}")
    return 0


if __name__ == "__main__":
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    sys.exit(main(sys.argv))
