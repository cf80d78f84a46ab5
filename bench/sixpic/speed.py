#!/usr/bin/python3
"""A 1920 x 1080 JPEG to double hi-res with Floyd-Steinberg by sixpic, against djpeg
(libjpeg-turbo-progs) decoding the same file to /dev/null, in one run: the best of several
runs each, and sixpic's time as a multiple of djpeg's (the goal is at most 2). Then the same
picture to hi-res (the default dither), whose byte search takes far longer, against djpeg too.

usage: speed.py SIXPIC [--runs N]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def best_time(cmd, cwd, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sixpic")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    if not shutil.which("djpeg"):
        print("djpeg not found: install libjpeg-turbo-progs")
        return 1
    sixpic = os.path.abspath(args.sixpic)
    work = tempfile.mkdtemp(prefix="sixpic-speed-")
    try:
        # A photograph-like picture: fractal plasma, a little blurred, at quality 90.
        subprocess.run(["convert", "-seed", "7", "-size", "1920x1080", "plasma:fractal",
                        "-blur", "0x1", "-quality", "90", "photo.jpg"], cwd=work, check=True)
        djpeg = best_time(["djpeg", "-outfile", os.devnull, "photo.jpg"], work, args.runs)
        ours = best_time([sixpic, "photo.jpg", "-m", "dhgr", "-d", "floyd", "-o", "PHOTO"], work,
                         args.runs)
        hires = best_time([sixpic, "photo.jpg", "-m", "hgr", "-o", "PHOTO"], work, args.runs)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"1920 x 1080 JPEG, best of {args.runs} runs")
    print(f"  djpeg to /dev/null          {djpeg * 1000:7.1f} ms")
    print(f"  sixpic -m dhgr -d floyd     {ours * 1000:7.1f} ms")
    print(f"  ratio sixpic / djpeg        {ours / djpeg:7.2f}  (goal: at most 2)")
    print(f"  sixpic -m hgr               {hires * 1000:7.1f} ms")
    print(f"  ratio sixpic -m hgr / djpeg {hires / djpeg:7.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
