#!/usr/bin/env python3
"""Link-time benchmark: sixlink against ld65 (cc65) on the same generated programs.

Each program is a ring of N modules (module i calls module i + 1, the last calls module 0) that
also call the members of a library of 500 routines, written once as sixasm source and once as
ca65 source and assembled by each (not timed). Two shapes:
  objects  the N modules in 100 object files of N / 100 modules each, the 500 routines in
           libraries;
  library  a main module, and the N modules themselves as members of libraries, made with
           sixlib for sixlink and with ar65 for ld65.
A library dictionary holds 2048 bytes, so members are spread over as many libraries as their
names need, listed one after the other (for both linkers alike). Each shape is linked at 1,000
and 4,000 modules, with short names and with names that all share their first 8 characters.

Every round runs both linkers once on every program; the ratio sixlink time / ld65 time is
taken per round, and the median is printed with the lowest and highest ratio of the rounds.

Usage: bench_link.py BIN_DIR [--rounds R] [--sizes 1000,4000] [--work DIR]
"""
import argparse
import os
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


def timed(cmd, cwd):
    t = time.perf_counter()
    run(cmd, cwd)
    return time.perf_counter() - t


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("bindir")
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("--sizes", default="1000,4000")
    ap.add_argument("--work")
    args = ap.parse_args()
    bindir = os.path.abspath(args.bindir)
    work = args.work or tempfile.mkdtemp(prefix="sixkit-bench-link-")
    os.makedirs(work, exist_ok=True)
    progs = Programs(bindir, work)
    cases = []
    for style in PREFIXES:
        for size in [int(s) for s in args.sizes.split(",")]:
            print(f"assembling {size} modules and {LIB_MEMBERS} routines, {style} names "
                  f"(not timed)", flush=True)
            d, shapes = progs.build(style, size)
            for shape, (six, ld) in shapes.items():
                run(six, d)  # both must link before they are timed
                run(ld, d)
                cases.append((shape, size, style, d, six, ld))
    times = {k: ([], []) for k in range(len(cases))}
    for _ in range(args.rounds):
        for k, (_, _, _, d, six, ld) in enumerate(cases):
            times[k][0].append(timed(six, d))
            times[k][1].append(timed(ld, d))
    print(f"\nsixlink against ld65, {args.rounds} rounds; ratio = sixlink time / ld65 time, "
          f"median of the rounds [lowest - highest]")
    print(f"{'shape':<8} {'modules':>7} {'names':<8} {'sixlink ms':>10} {'ld65 ms':>9} "
          f"{'ratio':>6}  spread")
    for k, (shape, size, style, _, _, _) in enumerate(cases):
        six, ld = times[k]
        ratios = [a / b for a, b in zip(six, ld)]
        print(f"{shape:<8} {size:>7} {style:<8} {statistics.median(six) * 1e3:>10.1f} "
              f"{statistics.median(ld) * 1e3:>9.1f} {statistics.median(ratios):>6.2f}  "
              f"[{min(ratios):.2f} - {max(ratios):.2f}]")
    print(f"\nwork files in {work}")


if __name__ == "__main__":
    main()
