#!/usr/bin/python3
"""sixpic on a 1920 x 1080 JPEG against djpeg (libjpeg-turbo-progs) decoding the same file at
the same scale sixpic asks libjpeg for (sixpic shrinks a JPEG while it keeps twice the mode's
grid each way), in rounds: each round times djpeg and sixpic one after the other, and the ratio
printed is the median of the rounds' ratios, with the lowest and highest.

- double hi-res with Floyd-Steinberg, on the processors this script may use (goal: at most 2);
- hi-res (the default dither), sixpic and djpeg both on one processor (goal: at most 70);
- hi-res on two processors against one: the processor time sixpic takes (user + system), so
  that waiting threads that spin show (goal: no more on two than on one). The one-processor and
  two-processor runs take turns at going first. Beside it, what two busy processors cost on
  this machine: two one-processor runs at once, one on each of the two, against one alone; the
  two-processor run can hardly do better than that.

usage: speed.py SIXPIC [--rounds N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The grids sixpic resamples to (sixpic/screen.h).
GRIDS = {"dhgr": (140, 192), "hgr": (560, 192)}


def jpeg_scale(width, height, mode):
    """The 1/N sixpic asks libjpeg for: the largest shrink that keeps twice the grid each way."""
    gw, gh = GRIDS[mode]
    for denom in (8, 4, 2):
        if width // denom >= 2 * gw and height // denom >= 2 * gh:
            return denom
    return 1


def timed(cmd, cwd, cpus):
    """Wall seconds and processor seconds (user + system) of one run, on the processors given."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                         preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"{' '.join(cmd)} failed")
    return wall, usage.ru_utime + usage.ru_stime


def timed_pair(cmds, cwd, cpus):
    """Processor seconds of runs started together, each on its own processor."""
    procs = [subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                              preexec_fn=lambda c=c: os.sched_setaffinity(0, {c}))
             for cmd, c in zip(cmds, cpus)]
    seconds = []
    for cmd, p in zip(cmds, procs):
        _, status, usage = os.wait4(p.pid, 0)
        if status != 0:
            raise SystemExit(f"{' '.join(cmd)} failed")
        seconds.append(usage.ru_utime + usage.ru_stime)
    return seconds


def spread(values):
    return statistics.median(values), min(values), max(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sixpic")
    # On a shared machine the processor-time ratio moves by a few per cent from round to round,
    # more than the difference it is there to show; 15 rounds hold its median to about 1%.
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()
    if not shutil.which("djpeg"):
        print("djpeg not found: install libjpeg-turbo-progs")
        return 1
    sixpic = os.path.abspath(args.sixpic)
    mine = sorted(os.sched_getaffinity(0))
    one, two = {mine[0]}, set(mine[:2])
    work = tempfile.mkdtemp(prefix="sixpic-speed-")
    try:
        # A photograph-like picture: fractal plasma, a little blurred, at quality 90.
        subprocess.run(["convert", "-seed", "7", "-size", "1920x1080", "plasma:fractal",
                        "-blur", "0x1", "-quality", "90", "photo.jpg"], cwd=work, check=True)
        scale = {m: jpeg_scale(1920, 1080, m) for m in GRIDS}
        djpeg = {m: ["djpeg", "-scale", f"1/{scale[m]}", "-outfile", os.devnull, "photo.jpg"]
                 for m in GRIDS}
        dhgr = [sixpic, "photo.jpg", "-m", "dhgr", "-d", "floyd", "-o", "PHOTO"]
        hgr = [sixpic, "photo.jpg", "-m", "hgr", "-o", "PHOTO"]
        pair = [[sixpic, "photo.jpg", "-m", "hgr", "-o", name] for name in ("PAIR0", "PAIR1")]
        rows = {"dhgr": [], "hgr": [], "cpu": [], "floor": []}
        best = {}
        for round_ in range(args.rounds):
            d, _ = timed(djpeg["dhgr"], work, None)
            s, _ = timed(dhgr, work, None)
            rows["dhgr"].append(s / d)
            d, _ = timed(djpeg["hgr"], work, one)
            if round_ % 2:
                _, cpu2 = timed(hgr, work, two)
            s, cpu1 = timed(hgr, work, one)
            rows["hgr"].append(s / d)
            if round_ % 2 == 0:
                _, cpu2 = timed(hgr, work, two)
            rows["cpu"].append(cpu2 / cpu1)
            if len(two) == 2:
                rows["floor"].append(sum(timed_pair(pair, work, sorted(two))) / (2 * cpu1))
            for key, value in (("djpeg", d), ("hgr1", s), ("cpu1", cpu1), ("cpu2", cpu2)):
                best[key] = min(best.get(key, value), value)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"1920 x 1080 JPEG, {args.rounds} rounds; medians of the rounds' ratios (lowest-highest)")
    print(f"  djpeg at 1/{scale['hgr']}, one processor      {best['djpeg'] * 1000:7.1f} ms (best)")
    print(f"  sixpic -m hgr, one processor      {best['hgr1'] * 1000:7.1f} ms (best)")
    print(f"  sixpic -m hgr, processor time on one / on two: {best['cpu1']:.3f} / {best['cpu2']:.3f} s"
          " (best)")
    print("  ratio sixpic / djpeg        %7.2f  [%.2f - %.2f]  (-m dhgr -d floyd, djpeg at 1/%d;"
          " goal: at most 2)" % (*spread(rows["dhgr"]), scale["dhgr"]))
    print("  ratio sixpic -m hgr / djpeg %7.2f  [%.2f - %.2f]  (one processor; goal: at most 70)"
          % spread(rows["hgr"]))
    print("  hgr processor time, two processors / one %7.2f  [%.2f - %.2f]  (goal: at most 1)"
          % spread(rows["cpu"]))
    if rows["floor"]:
        print("  the same, two one-processor runs at once / one alone %7.2f  [%.2f - %.2f]  (what"
              " two busy processors cost here)" % spread(rows["floor"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
