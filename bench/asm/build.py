#!/usr/bin/env python3
"""The assembler benchmark of a build: a program of many source files of one module each, the
files referring to each other through shared equates (one file every module inserts) and
externals (calls into the entry points of other modules), assembled as a build does it, one
sixasm process per file. 64tass assembles the same program written as one file, each module at
its own place in memory. Rounds alternate the two tools; each round gives the ratio of sixasm's
time to 64tass's, and the median ratio is printed with the lowest and the highest, beside the
process floor: as many runs of /bin/true as there are files, in the same round, over 64tass's
time, and as many runs of the cheapest program this machine starts (a statically linked program
that returns at once, built here with the C compiler, as sixasm is linked): no build of one
process per file gets below that. The outputs are compared byte for byte
(the literal bytes of every module against its part of 64tass's image).

The first round writes the object files, every later one replaces them, as a rebuild does; the
work directory is on the disk of the current directory unless --work names another.

usage: build.py SIXASM [--sizes 10000,100000,1000000] [--rounds N] [--work DIR] [--keep]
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

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen  # noqa: E402
from bench import compare_module, peak_kib  # noqa: E402

LINES_PER_FILE = 9434  # 1,000,000 lines in 106 files
ENTRIES = 4            # public routines of each module
COMMENT_LINES = 18     # lines of description above each routine


def module_routines(lines):
    per = len(gen.section(0, 0, gen.DIALECTS["sixasm"])) + COMMENT_LINES
    return max(ENTRIES + 1, (lines - 8) // per)


def description(k):
    return [f"; routine {k}, part of the table pass:"] + [
        f";   step {s}: entry {s} of the table is scaled by the factor of slot {(k + s) % 16}"
        for s in range(COMMENT_LINES - 1)]


def routines(m, first, count, files, dialect):
    """The routines of module M, numbered from FIRST; every eighth calls an entry point of
    another module, the rest call routines of their own. Returns the lines and the names called
    outside the module."""
    d = gen.DIALECTS[dialect]
    out, external = [], []
    for i in range(count):
        k = first + i
        if files > 1 and i % 8 == 7:
            other = (m + 1 + i % 5) % files
            callee = other * 100000 + (i // 8) % ENTRIES
            external.append(f"sub{callee}")
        else:
            callee = first + (i * 7 + 3) % count
        out += description(k) + section(k, callee, d)
    return out, sorted(set(external))


def section(k, callee, d):
    # Routines are numbered module * 100000 + i, so names never clash in the one-file program.
    return gen.section(k, callee, d)


def write_program(lines, outdir, lines_per_file=LINES_PER_FILE):
    """Writes modN.a for each module, common.a, and all.s for 64tass; returns the module count."""
    files = max(1, round(lines / lines_per_file))
    per_file = lines // files
    count = module_routines(per_file)
    with open(os.path.join(outdir, "common.a"), "w") as f:
        f.write("; equates every module shares\n")
        f.write("".join(gen.DIALECTS["sixasm"][2].format(n=n, v=v) + "\n" for n, v in gen.EQUATES))
    one = [f"; benchmark build of {files} modules, 64tass dialect", "* = $0800"]
    one += [gen.DIALECTS["64tass"][2].format(n=n, v=v) for n, v in gen.EQUATES]
    for m in range(files):
        first = m * 100000
        body, external = routines(m, first, count, files, "sixasm")
        head = [f"; module {m} of the benchmark build", "\tinstxt\t\"common.a\"",
                "\tpublic\t" + ",".join(f"sub{first + e}" for e in range(ENTRIES))]
        for i in range(0, len(external), 6):  # lines hold at most 118 characters
            head.append("\text\t" + ",".join(external[i:i + 6]))
        text = head + body
        text += ["; padding"] * (per_file - len(text) - 1) + ["\tend"]
        with open(os.path.join(outdir, f"mod{m}.a"), "w") as f:
            f.write("\n".join(text) + "\n")
        body, _ = routines(m, first, count, files, "64tass")
        one += [f"; module {m}", ".logical $0800"] + body + [".here"]
    with open(os.path.join(outdir, "all.s"), "w") as f:
        f.write("\n".join(one) + "\n")
    return files


def static_noop(work):
    """A statically linked program that returns at once, built in WORK; None without a C
    compiler that links statically."""
    cc = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if not cc:
        return None
    source, program = os.path.join(work, "noop.c"), os.path.join(work, "noop")
    with open(source, "w") as f:
        f.write("int main(void) { return 0; }\n")
    r = subprocess.run([cc, "-O2", "-static", "-o", program, source], capture_output=True)
    return program if r.returncode == 0 else None


def run_all(commands, cwd):
    """Wall time of the commands run one after the other and the first non-zero exit status
    or 0."""
    null = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
    here = os.getcwd()
    os.chdir(cwd)
    status = 0
    try:
        start = time.perf_counter()
        for cmd in commands:
            pid = os.posix_spawnp(cmd[0], cmd, os.environ, file_actions=actions)
            status = status or os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
        return time.perf_counter() - start, status
    finally:
        os.chdir(here)
        os.close(null)


def check(d, files):
    """Problems found comparing every module with its part of 64tass's image."""
    with open(os.path.join(d, "all.bin"), "rb") as f:
        image = f.read()
    at, problems = 0x0800, []
    for m in range(files):
        with open(os.path.join(d, f"mod{m}.r"), "rb") as f:
            module = f.read()
        size = int.from_bytes(module[10:12], "little")
        problem = compare_module(module, image[at:at + size])
        if problem:
            problems.append(f"module {m}: {problem}")
        at += size
    if at != len(image):
        problems.append(f"the modules cover {at} of the image's {len(image)} bytes")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sixasm")
    ap.add_argument("--sizes", default="10000,100000,1000000")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--work")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    sixasm = os.path.abspath(args.sixasm)
    if not shutil.which("64tass"):
        print("64tass is not installed: the build benchmark needs it (Debian package 64tass)")
        return 0
    work = args.work or tempfile.mkdtemp(prefix="sixasm-build-", dir=os.getcwd())
    os.makedirs(work, exist_ok=True)
    # The 1,000,000-line build has no goal here: its process starts nearly fill any goal by
    # themselves on a busy machine, so speed.py measures the build with the static floor taken off.
    goals = {10000: 0.50}
    print("a build: one sixasm process per module file, 64tass on the same program in one file")
    print(f"{'lines':>9} {'files':>5} {'sixasm s':>9} {'64tass s':>9} {'ratio':>6} {'lowest':>6} "
          f"{'highest':>7} {'goal':>5} {'floor':>5} {'static':>6} {'us/line':>8} {'peak MB':>7}  "
          "note")
    noop = static_noop(work)
    missed = 0
    per_line = {}
    try:
        for lines in [int(s) for s in args.sizes.split(",")]:
            d = os.path.join(work, str(lines))
            os.makedirs(d, exist_ok=True)
            files = write_program(lines, d)
            ours = [[sixasm, f"mod{m}.a"] for m in range(files)]
            peer = [["64tass", "-q", "-Wno-wrap-pc", "-f", "-o", "all.bin", "all.s"]]
            floor = [["/bin/true"]] * files
            ratios, mine, theirs, floors, statics, bad = [], [], [], [], [], ""
            for _ in range(args.rounds):
                t6, st = run_all(ours, d)
                tp, stp = run_all(peer, d)
                floors.append(run_all(floor, d)[0] / tp)
                if noop:
                    statics.append(run_all([[noop]] * files, d)[0] / tp)
                if st or stp:
                    bad = f"exit status sixasm {st}, 64tass {stp}"
                    break
                ratios.append(t6 / tp)
                mine.append(t6)
                theirs.append(tp)
            if bad:
                print(f"{lines:>9} {files:>5}  {bad}")
                missed += 1
                continue
            problems = check(d, files)
            # Peak memory of one process on the first file (the files are alike).
            peak = peak_kib(ours[0], d) or 0
            median = statistics.median(ratios)
            goal = goals.get(lines)
            note = ""
            if goal is not None and median > goal:
                note, missed = "over the goal", missed + 1
            if peak >= 4096:
                note, missed = (note + ", " if note else "") + "peak memory 4 MB or more", missed + 1
            us = statistics.median(mine) / lines * 1e6
            per_line[lines] = us
            print(f"{lines:>9} {files:>5} {statistics.median(mine):9.3f} "
                  f"{statistics.median(theirs):9.3f} {median:6.2f} {min(ratios):6.2f} "
                  f"{max(ratios):7.2f} {goal if goal else '-':>5} {statistics.median(floors):5.2f} "
                  f"{f'{statistics.median(statics):.2f}' if statics else '-':>6} {us:8.3f} "
                  f"{peak / 1024:7.1f}"
                  f"  {note}")
            for problem in problems:
                print(f"{lines:>9} output check: {problem}")
            missed += bool(problems)
            sys.stdout.flush()
        sizes = sorted(per_line)
        if len(sizes) >= 2 and sizes[-1] >= 100000:
            # Linear: the time a line costs stays flat from the second size on (the smallest
            # size is mostly the cost of starting a process).
            low = sizes[1] if len(sizes) > 2 else sizes[0]
            growth = per_line[sizes[-1]] / per_line[low]
            linear = growth <= 1.25
            missed += not linear
            print(f"time per line at {sizes[-1]:,} lines / at {low:,}: {growth:.2f} "
                  f"(linear: at most 1.25) {'met' if linear else 'not met'}")
    finally:
        if not args.keep and not args.work:
            shutil.rmtree(work)
    print("every goal met" if missed == 0 else f"{missed} goal(s) not met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
