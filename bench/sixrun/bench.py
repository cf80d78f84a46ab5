#!/usr/bin/env python3
"""Times our 6502 core against sim65 (cc65's simulator) on one CPU-bound program of about 115
million cycles (a loop of lda abs,x / adc / sta abs,x over a page, then a sieve), on the bare
machine and on the IIe, in the same run: rounds alternate the commands, and the ratio of our
time to sim65's is taken round by round. Prints the median ratio with the lowest and highest,
the goal (at most 0.5 on bare, at most 1 on the IIe), and the emulated cycles per second. With
--sixrun, the sixrun program is timed the same way on the same instructions (a bare image run
with -a 0x800, ending in a return instead of sim65's exit hook), its start and exit included.

usage: bench.py CPUBENCH [--sixrun SIXRUN] [--rounds 9]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(cmd):
    start = time.perf_counter()
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    return seconds, r


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cpubench")
    parser.add_argument("--sixrun")
    parser.add_argument("--rounds", type=int, default=9)
    args = parser.parse_args()
    if not shutil.which("sim65"):
        print("skipped: sim65 (cc65) is not installed")
        return 0
    with tempfile.TemporaryDirectory() as d:
        sim = os.path.join(d, "cpu.sim")
        subprocess.run([args.cpubench, "sim65", sim], check=True)
        image = os.path.join(d, "CPU.BIN")
        subprocess.run([args.cpubench, "image", image], check=True)
        ratios = {"bare": [], "iie": [], "sixrun bare": [], "sixrun iie": []}
        rates = {"bare": [], "iie": []}
        for _ in range(args.rounds):
            theirs, r = timed(["sim65", "-c", sim])
            if r.returncode != 0:
                sys.exit(f"sim65 ended with {r.returncode}: {r.stderr}")
            sim_cycles = int(re.search(r"(\d+) cycles", r.stdout + r.stderr).group(1))
            for machine in ("bare", "iie"):
                ours, r = timed([args.cpubench, machine])
                if r.returncode != 0:
                    sys.exit(f"cpubench {machine} ended with {r.returncode}: {r.stderr}")
                m = re.search(r"(\d+) cycles", r.stdout)
                cycles = int(m.group(1))
                if abs(cycles - sim_cycles) > 16:
                    sys.exit(f"{machine}: {cycles} cycles, sim65 counted {sim_cycles}")
                ratios[machine].append(ours / theirs)
                rates[machine].append(cycles / ours / 1e6)
                if args.sixrun:
                    took, r = timed([args.sixrun, image, "-a", "0x800", "--machine", machine])
                    if r.returncode != 0:
                        sys.exit(f"sixrun --machine {machine} ended with {r.returncode}: {r.stderr}")
                    ratios["sixrun " + machine].append(took / theirs)
        print(f"program: {sim_cycles:,} cycles (sim65's count; ours agrees)")
        print(f"sim65: {sim_cycles / theirs / 1e6:.0f} million cycles a second (last round)")
        for machine, goal in (("bare", 0.5), ("iie", 1.0)):
            v = ratios[machine]
            print(f"{machine}: time vs sim65 {statistics.median(v):.2f} ({min(v):.2f}-{max(v):.2f}), "
                  f"goal at most {goal:g}; {statistics.median(rates[machine]):.0f} million "
                  "cycles a second")
            if args.sixrun:
                v = ratios["sixrun " + machine]
                print(f"sixrun --machine {machine}: time vs sim65 {statistics.median(v):.2f} "
                      f"({min(v):.2f}-{max(v):.2f}), goal at most {goal:g}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
