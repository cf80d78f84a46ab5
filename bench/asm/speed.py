#!/usr/bin/env python3
"""The two speed rows of sixasm against 64tass, in rounds that alternate the tools (and an earlier
sixasm build, with --before, so that before and after come from the same rounds): the median of
the per-round ratios of times, with the lowest and the highest.

- one file of 1,000,000 lines (gen.py's program in one part): sixasm and 64tass each assemble
  it whole. The program outgrows what one module can hold (64 KiB), so sixasm ends by refusing
  the module after reading and assembling every line, as 64tass wraps its image; that status is
  expected here (the byte-for-byte checks of the other benchmarks use programs that fit).
- a build of 100 files of 10,000 lines (build.py's program), one sixasm process a file, against
  64tass on the same program in one file. A statically linked program that returns at once is
  started as often in the same round: its time is the floor no build of one process per file
  gets below, and the ratio is given with that floor taken off, (sixasm - floor) / 64tass, and
  as measured.

Run it pinned to a few cores, as bench/asm/run.sh does: taskset -c 0-3 python3 speed.py ...

usage: speed.py SIXASM [--before OLD_SIXASM] [--rounds N] [--only one-file,build]
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import build  # noqa: E402
import gen  # noqa: E402

GOALS = {"one-file": 0.12, "build": 0.12}
TASS = ["64tass", "-q", "-Wno-wrap-pc", "-Wno-wrap-mem", "-Wno-wrap-addr", "-f", "-o"]


def run_all(commands, cwd):
    """Wall time and CPU time (user and system, of the processes themselves) of the commands run
    one after the other, and the first non-zero exit status or 0. The CPU time says the same as
    the wall time on a quiet machine and much less noisily on a busy one."""
    null = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
    here = os.getcwd()
    os.chdir(cwd)
    status, cpu = 0, 0.0
    try:
        start = time.perf_counter()
        for cmd in commands:
            pid = os.posix_spawnp(cmd[0], cmd, os.environ, file_actions=actions)
            _, st, usage = os.wait4(pid, 0)
            cpu += usage.ru_utime + usage.ru_stime
            status = status or os.waitstatus_to_exitcode(st)
        return time.perf_counter() - start, cpu, status
    finally:
        os.chdir(here)
        os.close(null)


def spread(values):
    return f"{statistics.median(values):.3f} ({min(values):.3f}-{max(values):.3f})"


def one_file(work, tools, rounds):
    d = os.path.join(work, "one-file")
    os.makedirs(d, exist_ok=True)
    gen.generate(1000000, d, 1000000)
    peer = [TASS + ["all.bin", "part0_64tass.s"]]
    times = {name: [] for name, _ in tools}
    peer_times = []
    for r in range(rounds):
        steps = [("64tass", peer)] + [(name, [[binary, "part0.a"]]) for name, binary in tools]
        if r % 2:
            steps.reverse()
        for name, commands in steps:
            wall, cpu, st = run_all(commands, d)
            if st not in ((0, 1) if name != "64tass" else (0,)):
                raise SystemExit(f"{name} ended with status {st} on the one-file program")
            (peer_times if name == "64tass" else times[name]).append((wall, cpu))
    print(f"one file of 1,000,000 lines: 64tass {statistics.median(t[0] for t in peer_times):.3f} s")
    for name, _ in tools:
        ratios = [a[0] / b[0] for a, b in zip(times[name], peer_times)]
        cpu = [a[1] / b[1] for a, b in zip(times[name], peer_times)]
        print(f"  {name:>8} {statistics.median(t[0] for t in times[name]):.3f} s  ratio "
              f"{spread(ratios)}  goal at most {GOALS['one-file']}; CPU time ratio {spread(cpu)}")


def build_row(work, tools, rounds):
    d = os.path.join(work, "build")
    os.makedirs(d, exist_ok=True)
    files = build.write_program(1000000, d, 10000)
    noop = build.static_noop(work)
    if not noop:
        print("build of 100 files: no C compiler that links statically, so no floor; skipped")
        return
    peer = [["64tass", "-q", "-Wno-wrap-pc", "-f", "-o", "all.bin", "all.s"]]
    floor = [[noop]] * files
    times = {name: [] for name, _ in tools}
    peer_times, floor_times = [], []
    for r in range(rounds):
        steps = [("64tass", peer), ("floor", floor)] + [
            (name, [[binary, f"mod{m}.a"] for m in range(files)]) for name, binary in tools]
        if r % 2:
            steps.reverse()
        for name, commands in steps:
            wall, cpu, st = run_all(commands, d)
            if st:
                raise SystemExit(f"{name} ended with status {st} in the build")
            (peer_times if name == "64tass" else floor_times if name == "floor"
             else times[name]).append((wall, cpu))
    problems = build.check(d, files)
    def off(mine, k):
        return [(a[k] - f[k]) / p[k] for a, f, p in zip(mine, floor_times, peer_times)]

    floor = [f[0] / p[0] for f, p in zip(floor_times, peer_times)]
    print(f"build of {files} files of 10,000 lines, one process a file: 64tass on one file "
          f"{statistics.median(p[0] for p in peer_times):.3f} s, the static floor for {files} "
          f"processes {statistics.median(f[0] for f in floor_times):.3f} s ({spread(floor)} "
          "of 64tass)")
    for name, _ in tools:
        whole = [a[0] / p[0] for a, p in zip(times[name], peer_times)]
        print(f"  {name:>8} {statistics.median(t[0] for t in times[name]):.3f} s  ratio without "
              f"the floor {spread(off(times[name], 0))}  goal at most {GOALS['build']}; with the "
              f"process starts {spread(whole)}; CPU time without the floor "
              f"{spread(off(times[name], 1))}")
    for problem in problems:
        print(f"  output check: {problem}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sixasm")
    ap.add_argument("--before")
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("--only", default="one-file,build")
    args = ap.parse_args()
    if not shutil.which("64tass"):
        print("64tass is not installed: the speed rows need it (Debian package 64tass)")
        return 0
    tools = [("sixasm", os.path.abspath(args.sixasm))]
    if args.before:
        tools.append(("before", os.path.abspath(args.before)))
    cpus = sorted(os.sched_getaffinity(0))
    print(f"cores {','.join(map(str, cpus))}; load average {os.getloadavg()[0]:.1f} of "
          f"{os.cpu_count()} cores; {args.rounds} rounds")
    work = tempfile.mkdtemp(prefix="sixasm-speed-", dir=os.getcwd())
    try:
        rows = args.only.split(",")
        if "one-file" in rows:
            one_file(work, tools, args.rounds)
        if "build" in rows:
            build_row(work, tools, args.rounds)
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
