#!/usr/bin/env python3
"""Assembles the same generated program with sixasm and the peer assemblers Debian packages
(ca65 from cc65, 64tass, acme, xa65) at 10,000, 100,000 and 1,000,000 lines, in one run, and
prints lines per second, each peer's time as a multiple of sixasm's, and sixasm's peak memory.

usage: bench.py SIXASM [--sizes 10000,100000,1000000] [--timeout SECONDS] [--keep DIR]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen  # noqa: E402

PEERS = [
    ("ca65", lambda: ["ca65", "-o", "prog.o", "prog_ca65.s"]),
    ("64tass", lambda: ["64tass", "-q", "--nostart", "-o", "prog.bin", "prog_64tass.s"]),
    ("acme", lambda: ["acme", "-f", "plain", "-o", "prog_acme.bin", "prog_acme.a"]),
    ("xa", lambda: ["xa", "-o", "prog_xa.bin", "prog_xa.s"]),
]


def timed(cmd, cwd, timeout):
    """Best wall time of one run, its exit status (None after a timeout)."""
    start = time.perf_counter()
    try:
        r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, None
    return time.perf_counter() - start, r.returncode


def best(cmd, cwd, timeout, repeats):
    times, status = [], 0
    for _ in range(repeats):
        t, status = timed(cmd, cwd, timeout)
        if t is None:
            return None, None
        times.append(t)
    return min(times), status


def peak_kib(cmd, cwd):
    if not os.path.exists("/usr/bin/time"):
        return None
    r = subprocess.run(["/usr/bin/time", "-v"] + cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr)
    return int(m.group(1)) if m else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sixasm")
    ap.add_argument("--sizes", default="10000,100000,1000000")
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--keep")
    args = ap.parse_args()
    sixasm = os.path.abspath(args.sixasm)
    sizes = [int(s) for s in args.sizes.split(",")]
    peers = [(n, c) for n, c in PEERS if shutil.which(c()[0])]
    missing = [n for n, c in PEERS if not shutil.which(c()[0])]
    if missing:
        print("not installed, left out:", ", ".join(missing))
    work = args.keep or tempfile.mkdtemp(prefix="sixasm-bench-")
    os.makedirs(work, exist_ok=True)
    print(f"{'lines':>9} {'tool':>7} {'seconds':>9} {'lines/s':>12} {'x sixasm':>9}  note")
    results = {}
    for lines in sizes:
        d = os.path.join(work, str(lines))
        os.makedirs(d, exist_ok=True)
        gen.generate(lines, d)
        repeats = 5 if lines <= 10000 else 3 if lines <= 100000 else 1
        t, status = best([sixasm, "prog.a"], d, args.timeout, repeats)
        rows = [("sixasm", t, status)]
        for name, cmd in peers:
            pt, pstatus = best(cmd(), d, args.timeout, repeats)
            rows.append((name, pt, pstatus))
        base = t
        for name, tt, st in rows:
            if tt is None:
                print(f"{lines:>9} {name:>7} {'timeout':>9}")
                continue
            note = "" if st == 0 else f"exit status {st}"
            ratio = f"{tt / base:9.2f}" if base else "        -"
            print(f"{lines:>9} {name:>7} {tt:9.3f} {lines / tt:12,.0f} {ratio}  {note}")
            results[(lines, name)] = tt
        kib = peak_kib([sixasm, "prog.a"], d)
        if kib is not None:
            print(f"{lines:>9} sixasm peak memory {kib / 1024:.1f} MB")
        fastest = min((tt for (l, n), tt in results.items() if l == lines and n != "sixasm"),
                      default=None)
        if fastest and base:
            print(f"{lines:>9} sixasm is {fastest / base:.2f} times as fast as the fastest peer")
        sys.stdout.flush()
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
