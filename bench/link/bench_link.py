#!/usr/bin/env python3
"""Link-time benchmark: sixlink against ld65 (cc65) on the same generated programs.

Each program is a ring of N modules (module i calls module i + 1, the last calls module 0) that
also call the members of a library of 500 routines, written once as sixasm source and once as
ca65 source and assembled by each (not timed). Three shapes:
  objects  the N modules in 100 object files of N / 100 modules each, the 500 routines in
           libraries;
  library  a main module, and the N modules themselves as members of libraries, made with
           sixlib for sixlink and with ar65 for ld65;
  perfile  one object file per module for sixlink, so that what it pays for each file shows;
           ld65 gets the same code in the fewest files it can: the N modules' sources in one
           object file (ld65 takes at most 255 input files, so it cannot be given one a module).
           Sizes of their own (--perfile-sizes), short names.
A library dictionary holds 2048 bytes, so members are spread over as many libraries as their
names need, listed one after the other (for both linkers alike). Each shape is linked at 1,000
and 4,000 modules, with short names and with names that all share their first 8 characters.

Every round runs both linkers once on every program; the ratio sixlink time / ld65 time is
taken per round, and the median is printed with the lowest and highest ratio of the rounds.

For the perfile shape the benchmark also times a small static C program (floor.c, built with cc
when there is one) that only opens, fstats, reads and closes the same files: the least any linker
reading them one file at a time can take, and the same on as many threads as sixlink reads its
inputs on (up to four, the CPUs it may use): the least a linker reading them that way can take.
The machine may be shared: the load average is printed before and after the rounds.

With --save DIR, each sixlink program is linked once more after the timing, with -t, and the
program and its .sym file are copied to DIR (CASE and CASE.sym), so that two builds of sixlink
can be shown to write the same bytes (cmp -s over the two directories).

Usage: bench_link.py BIN_DIR [--rounds R] [--sizes 1000,4000] [--perfile-sizes 1000,10000]
                     [--work DIR] [--save DIR]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LIB_MEMBERS = 500
OBJECT_FILES = 100    # object files of the objects shape (ld65 takes only so many inputs)
DICTIONARY = 2048    # bytes of a library dictionary
PREFIXES = {"short": "", "shared8": "commonpfx_"}  # names: f12 or commonpfx_f12

LD65_CONFIG = """MEMORY {
    ZP:  start = $0000, size = $0100, type = rw, file = "";
    RAM: start = $0800, size = $F700, type = rw, file = %O;
}
SEGMENTS {
    ZEROPAGE: load = ZP, type = zp, optional = yes;
    CODE:     load = RAM, type = ro;
    DATA:     load = RAM, type = rw;
    BSS:      load = RAM, type = bss, define = yes;
}
"""


def sixasm_module(p, i, n):
    nxt, lib = (i + 1) % n, i % LIB_MEMBERS
    return f"""	public	{p}f{i}
	ext	{p}f{nxt},{p}L{lib}
{p}f{i}	lda	{p}t{i}
	jsr	{p}L{lib}
	jsr	{p}f{nxt}
	rts
	dseg
{p}t{i}	fdb	{i}
	end
"""


def ca65_module(p, i, n):
    nxt, lib = (i + 1) % n, i % LIB_MEMBERS
    return f"""	.export {p}f{i}
	.import {p}f{nxt}
	.import {p}L{lib}
	.code
{p}f{i}:	lda {p}t{i}
	jsr {p}L{lib}
	jsr {p}f{nxt}
	rts
	.data
{p}t{i}:	.word {i}
"""


# A module of the perfile shape is smaller (jsr to the next, every tenth also to a routine), so
# that 10,000 of them fit in the 64 KB address space.
def sixasm_small(p, i, n):
    nxt, lib = (i + 1) % n, (i // 10) % LIB_MEMBERS
    ext, call = (f",{p}L{lib}", f"\tjsr\t{p}L{lib}\n") if i % 10 == 0 else ("", "")
    return f"""	public	{p}f{i}
	ext	{p}f{nxt}{ext}
{p}f{i}{call}	jsr	{p}f{nxt}
	rts
	end
"""


def ca65_small(p, i, n):
    nxt, lib = (i + 1) % n, (i // 10) % LIB_MEMBERS
    imp, call = (f"\t.import {p}L{lib}\n", f"\tjsr {p}L{lib}\n") if i % 10 == 0 else ("", "")
    return f"""	.export {p}f{i}
	.import {p}f{nxt}
{imp}	.code
{p}f{i}:
{call}	jsr {p}f{nxt}
	rts
"""


def sixasm_main(p):
    return f"""	public	start
	ext	{p}f0
	entry	start
start	jsr	{p}f0
	rts
	end
"""


def ca65_main(p):
    return f"""	.import {p}f0
	.code
start:	jsr {p}f0
	rts
"""


def sixasm_member(p, j):
    # Routines call routines that stand later, so one walk of the dictionary finds them.
    call = j + 1 < LIB_MEMBERS and j % 3 == 0
    ext = f"\text\t{p}L{j + 1}\n" if call else ""
    body = f"\tjsr\t{p}L{j + 1}\n" if call else ""
    return f"""	public	{p}L{j}
{ext}{p}L{j}	lda	#{j % 256}
	sta	{p}v{j}
{body}	rts
	dseg
{p}v{j}	fdb	{j}
	end
"""


def ca65_member(p, j):
    call = j + 1 < LIB_MEMBERS and j % 3 == 0
    imp = f"\t.import {p}L{j + 1}\n" if call else ""
    body = f"\tjsr {p}L{j + 1}\n" if call else ""
    return f"""	.export {p}L{j}
{imp}	.code
{p}L{j}:	lda #{j % 256}
	sta {p}v{j}
{body}	rts
	.data
{p}v{j}:	.word {j}
"""


def run(cmd, cwd):
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        sys.exit(f"{' '.join(cmd[:4])} ... failed ({r.returncode}) in {cwd}:\n"
                 f"{r.stdout.decode(errors='replace')[-2000:]}")


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def split_by_dictionary(names):
    """Groups of consecutive names whose dictionary entries (block word, name, NUL) fit."""
    groups, current, used = [], [], 6  # magic word, spare word, end word
    for name in names:
        need = 2 + len(name) + 1
        if current and used + need > DICTIONARY:
            groups.append(current)
            current, used = [], 6
        current.append(name)
        used += need
    if current:
        groups.append(current)
    return groups


class Programs:
    """Sources assembled once per name style and size; the link commands of each shape."""

    def __init__(self, bindir, work):
        self.bin = bindir
        self.work = work
        self.cfg = os.path.join(work, "bench.cfg")
        write(self.cfg, LD65_CONFIG)

    def tool(self, name):
        return os.path.join(self.bin, name)

    def libraries(self, d, prefix, stem, indexes, source6, sourceca):
        """Libraries of one module per index, for both linkers; returns the library names."""
        names = [f"{prefix}{stem}{k}" for k in indexes]
        for k in indexes:
            write(os.path.join(d, f"{stem}{k}.a"), source6(k))
            run([self.tool("sixasm"), f"{stem}{k}.a"], d)
            write(os.path.join(d, f"{stem}{k}.s"), sourceca(k))
            run(["ca65", "-o", f"{stem}{k}.o", f"{stem}{k}.s"], d)
        libs, start = [], 0
        for n, group in enumerate(split_by_dictionary(names)):
            members = indexes[start:start + len(group)]
            start += len(group)
            lib = f"{stem}{n}.lib"
            run([self.tool("sixlib"), lib] + [f"{stem}{k}.r" for k in members], d)
            calib = os.path.join(d, "ca", lib)
            os.makedirs(os.path.dirname(calib), exist_ok=True)
            if os.path.exists(calib):
                os.remove(calib)
            run(["ar65", "a", calib] + [f"{stem}{k}.o" for k in members], d)
            libs.append(lib)
        return libs

    def build(self, style, size):
        p = PREFIXES[style]
        d = os.path.join(self.work, f"{style}{size}")
        os.makedirs(d, exist_ok=True)
        routines = self.libraries(d, p, "L", list(range(LIB_MEMBERS)),
                                  lambda j: sixasm_member(p, j), lambda j: ca65_member(p, j))
        modules = self.libraries(d, p, "f", list(range(size)),
                                 lambda i: sixasm_module(p, i, size),
                                 lambda i: ca65_module(p, i, size))
        # objects shape: the same modules, spread over OBJECT_FILES object files
        group = size // OBJECT_FILES
        groups = OBJECT_FILES
        for g in range(groups):
            members = range(g * group, (g + 1) * group)
            with open(os.path.join(d, f"g{g}.r"), "wb") as out:
                for i in members:
                    with open(os.path.join(d, f"f{i}.r"), "rb") as f:
                        out.write(f.read())
            defined = {f"{p}f{i}" for i in members}
            lines = []
            for i in members:
                for line in ca65_module(p, i, size).splitlines():
                    if line.startswith("\t.import ") and line.split()[1] in defined:
                        continue
                    lines.append(line)
            write(os.path.join(d, f"g{g}.s"), "\n".join(lines) + "\n")
            run(["ca65", "-o", f"g{g}.o", f"g{g}.s"], d)
        write(os.path.join(d, "main.a"), sixasm_main(p))
        run([self.tool("sixasm"), "main.a"], d)
        write(os.path.join(d, "main.s"), ca65_main(p))
        run(["ca65", "-o", "main.o", "main.s"], d)
        six_libs = [os.path.join(d, lib) for lib in routines]
        ld_libs = [os.path.join(d, "ca", lib) for lib in routines]
        ld = ["ld65", "-C", self.cfg, "-o", "prog"]
        shapes = {
            "objects": ([self.tool("sixlink"), "-o", "prog"] + [f"g{g}.r" for g in range(groups)]
                        + six_libs,
                        ld + [f"g{g}.o" for g in range(groups)] + ld_libs),
            "library": ([self.tool("sixlink"), "-o", "prog", "main.r"]
                        + [os.path.join(d, lib) for lib in modules] + six_libs,
                        ld + ["main.o"] + [os.path.join(d, "ca", lib) for lib in modules]
                        + ld_libs),
        }
        return d, shapes

    def build_perfile(self, size):
        p = PREFIXES["short"]
        d = os.path.join(self.work, f"perfile{size}")
        os.makedirs(d, exist_ok=True)
        routines = self.libraries(d, p, "L", list(range(LIB_MEMBERS)),
                                  lambda j: sixasm_member(p, j), lambda j: ca65_member(p, j))
        for i in range(size):
            write(os.path.join(d, f"f{i}.a"), sixasm_small(p, i, size))
            run([self.tool("sixasm"), f"f{i}.a"], d)
        defined = {f"{p}f{i}" for i in range(size)}
        lines = []
        for i in range(size):
            for line in ca65_small(p, i, size).splitlines():
                if line.startswith("\t.import ") and line.split()[1] in defined:
                    continue
                lines.append(line)
        write(os.path.join(d, "all.s"), "\n".join(lines) + "\n")
        run(["ca65", "-o", "all.o", "all.s"], d)
        six = ([self.tool("sixlink"), "-o", "prog"] + [f"f{i}.r" for i in range(size)]
               + [os.path.join(d, lib) for lib in routines])
        ld = (["ld65", "-C", self.cfg, "-o", "prog", "all.o"]
              + [os.path.join(d, "ca", lib) for lib in routines])
        return d, {"perfile": (six, ld)}


def timed(cmd, cwd):
    t = time.perf_counter()
    run(cmd, cwd)
    return time.perf_counter() - t


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("bindir")
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("--sizes", default="1000,4000")
    ap.add_argument("--perfile-sizes", default="1000,10000")
    ap.add_argument("--work")
    ap.add_argument("--save")
    args = ap.parse_args()
    # As a user's build would run: on four cores (or as many as the process may use).
    cpus = sorted(os.sched_getaffinity(0))
    os.sched_setaffinity(0, cpus[:4])
    bindir = os.path.abspath(args.bindir)
    work = args.work or tempfile.mkdtemp(prefix="sixkit-bench-link-")
    os.makedirs(work, exist_ok=True)
    progs = Programs(bindir, work)
    cases = []
    for style in PREFIXES:
        for size in [int(s) for s in args.sizes.split(",") if s]:
            print(f"assembling {size} modules and {LIB_MEMBERS} routines, {style} names "
                  f"(not timed)", flush=True)
            d, shapes = progs.build(style, size)
            for shape, (six, ld) in shapes.items():
                run(six, d)  # both must link before they are timed
                run(ld, d)
                cases.append((shape, size, style, d, six, ld))
    for size in [int(s) for s in args.perfile_sizes.split(",") if s]:
        print(f"assembling {size} modules, one a file (not timed)", flush=True)
        d, shapes = progs.build_perfile(size)
        for shape, (six, ld) in shapes.items():
            run(six, d)
            run(ld, d)
            cases.append((shape, size, "short", d, six, ld))
    floor = None
    cc = shutil.which("cc")
    if cc:
        floor = os.path.join(work, "floor")
        run([cc, "-O2", "-static", "-pthread", "-o", floor,
             os.path.join(os.path.dirname(__file__), "floor.c")], work)
    # sixlink reads its inputs on as many threads as it may use CPUs, at most four.
    readers = min(4, len(os.sched_getaffinity(0)))
    times = {k: ([], []) for k in range(len(cases))}
    floors = {k: [] for k in range(len(cases))}
    threaded = {k: [] for k in range(len(cases))}
    load_before = os.getloadavg()
    for _ in range(args.rounds):
        for k, (shape, _, _, d, six, ld) in enumerate(cases):
            times[k][0].append(timed(six, d))
            times[k][1].append(timed(ld, d))
            if floor and shape == "perfile":
                inputs = [w for w in six[1:] if not w.startswith("-") and w != "prog"]
                floors[k].append(timed([floor] + inputs, d))
                threaded[k].append(timed([floor, f"-j{readers}"] + inputs, d))
    load_after = os.getloadavg()
    print(f"\nsixlink against ld65, {args.rounds} rounds; ratio = sixlink time / ld65 time, "
          f"median of the rounds [lowest - highest]; pinned to {len(os.sched_getaffinity(0))} "
          f"CPUs of {os.cpu_count()}, load average {load_before[0]:.1f} before the rounds and "
          f"{load_after[0]:.1f} after")
    print(f"{'shape':<8} {'modules':>7} {'names':<8} {'sixlink ms':>10} {'ld65 ms':>9} "
          f"{'ratio':>6}  spread")
    for k, (shape, size, style, _, _, _) in enumerate(cases):
        six, ld = times[k]
        ratios = [a / b for a, b in zip(six, ld)]
        print(f"{shape:<8} {size:>7} {style:<8} {statistics.median(six) * 1e3:>10.1f} "
              f"{statistics.median(ld) * 1e3:>9.1f} {statistics.median(ratios):>6.2f}  "
              f"[{min(ratios):.2f} - {max(ratios):.2f}]")
    for k, (shape, size, style, _, _, _) in enumerate(cases):
        if floors[k]:
            fr = [a / b for a, b in zip(floors[k], times[k][1])]
            tr = [a / b for a, b in zip(threaded[k], times[k][1])]
            print(f"{shape} {size}: open, fstat, read and close of the same files alone take "
                  f"{statistics.median(floors[k]) * 1e3:.1f} ms, {statistics.median(fr):.2f} "
                  f"of ld65's time, on one thread; on {readers} threads, as sixlink reads its "
                  f"inputs, {statistics.median(threaded[k]) * 1e3:.1f} ms, "
                  f"{statistics.median(tr):.2f} of ld65's time")
    if args.save:
        os.makedirs(args.save, exist_ok=True)
        for shape, size, style, d, six, _ in cases:
            run(six[:1] + ["-t"] + six[1:], d)
            case = f"{shape}-{size}-{style}"
            shutil.copyfile(os.path.join(d, "prog"), os.path.join(args.save, case))
            shutil.copyfile(os.path.join(d, "prog.sym"), os.path.join(args.save, case + ".sym"))
        print(f"programs and .sym files saved in {args.save}")
    print(f"\nwork files in {work}")


if __name__ == "__main__":
    main()
