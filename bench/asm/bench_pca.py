#!/usr/bin/env python3
"""Assembles generated pseudo-code sources with sixpca at 1,000 and 10,000 lines and at the most
lines one module holds, each without and with -S (branch squeezing, two passes), and prints the
time of each, the -S time as a multiple of the plain time (the second pass must keep it within
2.2), and the time per 1,000 lines beyond the smallest source (which stays flat when time grows
linearly; the smallest is mostly the cost of starting a process). Each time is the
best of several rounds, with the plain and the -S runs alternating within a round.

usage: bench_pca.py SIXPCA [--rounds N] [--keep DIR]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

PLAIN = ["add", "addd", "addx", "rtn", "psh", "pul", "eq", "swap", "ldsb", "sts"]
WORD = ["ldgp", "stg", "pshg", "leap", "cal"]


def generate(lines, path, seed=1):
    """A module of about LINES lines: routines of labels, the short and long instruction forms,
    branches near and far, calls to externals and data."""
    rng = random.Random(seed)
    out = ["; generated pseudo-code module", "\text\tprintf,putc", "\tpublic\tmain",
           "small = 5", "big\tequ\t1000"]
    label = 0
    while len(out) < lines - 1:
        out.append(f"L{label}:")
        for _ in range(rng.randint(4, 14)):
            r = rng.random()
            if r < 0.30:
                out.append("\t" + rng.choice(PLAIN))
            elif r < 0.45:
                out.append(f"\tldlp\t{rng.choice([-2, -8, 11, 12, 40, 300])}")
            elif r < 0.55:
                out.append(f"\tpshi\t{rng.choice(['small', 'big', '3', '-1'])}")
            elif r < 0.65:
                out.append(f"\t{rng.choice(WORD)}\tg{rng.randint(0, 50)}")
            elif r < 0.70:
                out.append(f"\tcall\t{rng.choice(['printf', 'putc'])}")
            elif r < 0.75:
                out.append("\tldfld\t3,5")
            else:
                # Mostly near labels, back or ahead; sometimes far.
                target = label + rng.randint(-3, 3) if rng.random() < 0.9 else rng.randint(0, label + 50)
                out.append(f"\t{rng.choice(['bt', 'bf', 'brn'])}\tL{max(target, 0)}")
        label += 1
    # Every label branched to exists, and the globals.
    for extra in range(label, label + 60):
        out.append(f"L{extra}\trtn")
    out.append("\tdseg")
    for g in range(51):
        out.append(f"g{g}\tdw\t0")
    out.append("main\tdw\t0")
    out = out[:max(lines - 1, 1)] if len(out) > lines + 200 else out
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n\tend\n")
    return len(out) + 1


def run(sixpca, args, cwd):
    start = time.perf_counter()
    r = subprocess.run([sixpca] + args, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, r.returncode


def most_lines(sixpca, work):
    """The most generated lines that still assemble into one module, with and without -S."""
    lo, hi = 1000, 40000
    while hi - lo > 250:
        mid = (lo + hi) // 2
        generate(mid, os.path.join(work, "probe.asm"))
        ok = all(run(sixpca, a + ["probe.asm"], work)[1] == 0 for a in ([], ["-S"]))
        lo, hi = (mid, hi) if ok else (lo, mid)
    return lo


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sixpca")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--keep")
    a = ap.parse_args()
    sixpca = os.path.abspath(a.sixpca)
    work = a.keep or tempfile.mkdtemp(prefix="sixkit-bench-pca-")
    os.makedirs(work, exist_ok=True)
    try:
        sizes = [1000, 10000, most_lines(sixpca, work)]
        print(f"{'lines':>8} {'plain ms':>9} {'-S ms':>9} {'-S/plain':>9} "
              f"{'plain ms/1k more':>17} {'-S ms/1k more':>14}")
        worst = 0.0
        first = None
        for n in sizes:
            name = f"p{n}.asm"
            lines = generate(n, os.path.join(work, name))
            best = {False: float("inf"), True: float("inf")}
            for _ in range(a.rounds):
                for squeeze in (False, True):
                    t, status = run(sixpca, (["-S"] if squeeze else []) + [name], work)
                    if status != 0:
                        sys.exit(f"sixpca failed on {name} ({'-S' if squeeze else 'plain'})")
                    best[squeeze] = min(best[squeeze], t)
            ratio = best[True] / best[False]
            worst = max(worst, ratio)
            if first is None:
                first = (lines, best[False], best[True])
                more = ("-", "-")
            else:
                extra = (lines - first[0]) / 1000
                more = (f"{(best[False] - first[1]) * 1e3 / extra:.3f}",
                        f"{(best[True] - first[2]) * 1e3 / extra:.3f}")
            print(f"{lines:>8} {best[False] * 1e3:>9.2f} {best[True] * 1e3:>9.2f} {ratio:>9.2f} "
                  f"{more[0]:>17} {more[1]:>14}")
        print(f"largest -S/plain ratio: {worst:.2f} (goal: at most 2.2)")
    finally:
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
