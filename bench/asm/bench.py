#!/usr/bin/env python3
"""Assembles the same generated program with sixasm and the peer assemblers Debian packages
(ca65 from cc65, 64tass, acme, xa65) at 10,000, 100,000 and 1,000,000 lines, in one run, and
prints lines per second, each peer's time as a multiple of sixasm's, and sixasm's peak memory.
The program is cut into sources that every tool can assemble to a valid output (see gen.py);
each tool assembles all of them, one run per source, and the times cover every run.

usage: bench.py SIXASM [--sizes 10000,100000,1000000] [--part-lines N] [--timeout SECONDS]
                [--keep DIR]
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen  # noqa: E402

TOOLS = [
    # name: command for part P, the file it writes
    ("sixasm", lambda sixasm, p: [sixasm, f"part{p}.a"], "part{p}.r"),
    ("ca65", lambda _, p: ["ca65", "-o", f"part{p}.o", f"part{p}_ca65.s"], "part{p}.o"),
    ("64tass", lambda _, p: ["64tass", "-q", "--nostart", "-o", f"part{p}.bin",
                             f"part{p}_64tass.s"], "part{p}.bin"),
    ("acme", lambda _, p: ["acme", "-f", "plain", "-o", f"part{p}_acme.bin", f"part{p}_acme.a"],
     "part{p}_acme.bin"),
    ("xa", lambda _, p: ["xa", "-o", f"part{p}_xa.bin", f"part{p}_xa.s"], "part{p}_xa.bin"),
]


class Deadline(Exception):
    pass


def on_alarm(signum, frame):
    raise Deadline()


def timed(commands, cwd, timeout):
    """Wall time of the runs over all parts, one after the other, and the first failing exit
    status or 0 (None, None after a timeout). Tools are started with posix_spawn and waited for
    directly, so starting one costs about what a shell pays."""
    here = os.getcwd()
    os.chdir(cwd)
    null = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
    previous = signal.signal(signal.SIGALRM, on_alarm)
    pid = None
    try:
        signal.setitimer(signal.ITIMER_REAL, timeout)
        start = time.perf_counter()
        for cmd in commands:
            pid = os.posix_spawnp(cmd[0], cmd, os.environ, file_actions=actions)
            status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
            pid = None
            if status != 0:
                return time.perf_counter() - start, status
        return time.perf_counter() - start, 0
    except Deadline:
        if pid is not None:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        return None, None
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
        os.close(null)
        os.chdir(here)


def best(commands, cwd, timeout, repeats):
    times, status = [], 0
    for _ in range(repeats):
        t, status = timed(commands, cwd, timeout)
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


def compare_module(module, image):
    """The module's literal bytes against a peer's memory image, word references skipped (the
    linker fills them in): None when they agree, else what differs."""
    code = int.from_bytes(module[10:12], "little")
    if code != len(image):
        return f"code size {code}, image {len(image)} bytes"
    i, at = 30, 0
    while i < len(module) and module[i] != 0x00:
        t = module[i]
        if 0x10 <= t <= 0x1F:
            n = (t & 15) + 1
            if module[i + 1:i + 1 + n] != image[at:at + n]:
                return f"bytes differ at offset {at:#06x}"
            i, at = i + 1 + n, at + n
        elif 0x70 <= t <= 0x7F:
            i, at = i + 2, at + 2
        else:
            return f"item {t:#04x} at file offset {i} not compared"
    return None if at == len(image) else f"items cover {at} of {len(image)} bytes"


def check_outputs(d, parts, names):
    """Whether every part's outputs agree: the memory images of 64tass, acme and xa65 alike,
    and the sixasm module a valid one whose code size is the image's length."""
    problems = []
    for p in range(parts):
        images = {}
        for name, _, out in TOOLS:
            if name not in names or name in ("sixasm", "ca65"):
                continue
            with open(os.path.join(d, out.format(p=p)), "rb") as f:
                images[name] = f.read()
        if len(set(images.values())) > 1:
            problems.append(f"part {p}: the peers' images differ")
        if "sixasm" in names:
            with open(os.path.join(d, f"part{p}.r"), "rb") as f:
                module = f.read()
            magic = int.from_bytes(module[0:2], "little")
            if magic != 0x5466:
                problems.append(f"part {p}: part{p}.r is no valid module")
            image = next(iter(images.values()), None)
            if image is not None:
                problem = compare_module(module, image)
                if problem:
                    problems.append(f"part {p}: {problem}")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sixasm")
    ap.add_argument("--sizes", default="10000,100000,1000000")
    ap.add_argument("--part-lines", type=int, default=gen.PART_LINES)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--keep")
    args = ap.parse_args()
    sixasm = os.path.abspath(args.sixasm)
    sizes = [int(s) for s in args.sizes.split(",")]
    tools = [t for t in TOOLS if t[0] == "sixasm" or shutil.which(t[1](sixasm, 0)[0])]
    missing = [t[0] for t in TOOLS if t not in tools]
    if missing:
        print("not installed, left out:", ", ".join(missing))
    work = args.keep or tempfile.mkdtemp(prefix="sixasm-bench-")
    os.makedirs(work, exist_ok=True)
    print(f"each program is cut into sources of at most {args.part_lines:,} lines; every tool "
          "assembles every part")
    print(f"{'lines':>9} {'parts':>5} {'tool':>7} {'seconds':>9} {'lines/s':>12} {'x sixasm':>9}"
          "  note")
    for lines in sizes:
        d = os.path.join(work, str(lines))
        os.makedirs(d, exist_ok=True)
        parts = gen.generate(lines, d, args.part_lines)
        repeats = 5 if lines <= 10000 else 3
        rows = []
        for name, cmd, _ in tools:
            t, status = best([cmd(sixasm, p) for p in range(parts)], d, args.timeout, repeats)
            rows.append((name, t, status))
        base = rows[0][1]
        for name, tt, st in rows:
            if tt is None:
                print(f"{lines:>9} {parts:>5} {name:>7} {'timeout':>9}")
                continue
            note = "" if st == 0 else f"exit status {st}"
            ratio = f"{tt / base:9.2f}" if base else "        -"
            print(f"{lines:>9} {parts:>5} {name:>7} {tt:9.3f} {lines / tt:12,.0f} {ratio}  {note}")
        ok = {name for name, tt, st in rows if tt is not None and st == 0}
        for problem in check_outputs(d, parts, ok):
            print(f"{lines:>9} output check: {problem}")
        kib = peak_kib(tools[0][1](sixasm, 0), d)
        if kib is not None:
            print(f"{lines:>9} sixasm peak memory {kib / 1024:.1f} MB (one part)")
        fastest = min((tt for name, tt, st in rows[1:] if tt is not None and st == 0),
                      default=None)
        if fastest and base:
            print(f"{lines:>9} sixasm is {fastest / base:.2f} times as fast as the fastest peer")
        sys.stdout.flush()
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
