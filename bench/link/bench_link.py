#!/usr/bin/env python3
"""Link-time benchmark: sixlink against ld65 (cc65) on the same generated program.

The program is N modules plus a library of 500 members, written once as sixasm source and once
as ca65 source. A library dictionary holds at most 2048 bytes, which 500 names do not fit in,
so the 500 members are split into two libraries of 250, linked one after the other (for both
linkers alike). Both are assembled (not timed), the libraries built (sixlink's by the layout
below, ld65's by ar65), and then each linker links the whole program; the best of several runs
is reported with the ratio ld65 / sixlink, at several module counts to show how time grows.

Usage: bench_link.py BIN_DIR [WORK_DIR]
"""
import os
import subprocess
import sys
import tempfile
import time

LIB_MEMBERS = 500
SIZES = [250, 500, 1000]
RUNS = 7
LIBS = {"bencha": None, "benchb": None}
GROUP = 10  # modules per object file


def sixasm_module(i, n):
    nxt = (i + 1) % n
    lib = i % LIB_MEMBERS
    return f"""* module {i}: a routine that walks its table, calls a library routine and the next module
	public	f{i},t{i}
	ext	f{nxt},L{lib},L{(lib * 7) % LIB_MEMBERS}
lim{i}	equ	4
f{i}	ldx	#0
	lda	#0
.1	clc
	adc	t{i},x
	sta	s{i}
	inx
	cpx	#lim{i}
	bne	.1
	lda	s{i}
	beq	.2
	jsr	L{lib}
	jsr	L{(lib * 7) % LIB_MEMBERS}
.2	lda	#>t{i}
	sta	p{i}+1
	jsr	f{nxt}
	rts
	dseg
t{i}	fcb	1,2,3,{i % 200}
p{i}	fdb	t{i}+2
	bss	s{i},2
	end
"""


def ca65_module(i, n):
    nxt = (i + 1) % n
    lib = i % LIB_MEMBERS
    return f"""; module {i}: a routine that walks its table, calls a library routine and the next module
	.export f{i}, t{i}
	.import f{nxt}
	.import L{lib}
	.import L{(lib * 7) % LIB_MEMBERS}
lim{i} = 4
	.code
f{i}:	ldx #0
	lda #0
@1:	clc
	adc t{i},x
	sta s{i}
	inx
	cpx #lim{i}
	bne @1
	lda s{i}
	beq @2
	jsr L{lib}
	jsr L{(lib * 7) % LIB_MEMBERS}
@2:	lda #>t{i}
	sta p{i}+1
	jsr f{nxt}
	rts
	.data
t{i}:	.byte 1,2,3,{i % 200}
p{i}:	.word t{i}+2
	.bss
s{i}:	.res 2
"""


def sixasm_member(j):
    # Members call members that stand later in the dictionary, so one walk resolves them.
    call = f"\tjsr\tL{j + 1}\n" if j + 1 < LIB_MEMBERS and j % 3 == 0 else ""
    ext = f"\text\tL{j + 1}\n" if call else ""
    return f"""	public	L{j}
{ext}L{j}	lda	#{j % 256}
	sta	v{j}
	asl	a
	rol	v{j}+1
{call}	rts
	dseg
v{j}	fdb	{j}
	end
"""


def ca65_member(j):
    call = f"\tjsr L{j + 1}\n" if j + 1 < LIB_MEMBERS and j % 3 == 0 else ""
    imp = f"\t.import L{j + 1}\n" if call else ""
    return f"""	.export L{j}
{imp}	.code
L{j}:	lda #{j % 256}
	sta v{j}
	asl a
	rol v{j}+1
{call}	rts
	.data
v{j}:	.word {j}
"""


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


def library(members):
    """A library: magic 0xEC62, a word, then entries (block number word, NUL-terminated name)
    ended by a zero word, all in the first 2048 bytes; each member at its block x 128."""
    dictionary = bytearray(b"\x62\xec\x00\x00")
    body = bytearray()
    block = 2048 // 128
    for module, names in members:
        for name in names:
            dictionary += bytes([block & 255, block >> 8]) + name.encode() + b"\0"
        body += module
        body += bytes((-len(body)) % 128)
        block = 2048 // 128 + len(body) // 128
    dictionary += b"\0\0"
    if len(dictionary) > 2048:
        sys.exit("library dictionary does not fit in 2048 bytes")
    return bytes(dictionary + bytes(2048 - len(dictionary)) + body)


def run(cmd, cwd):
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        sys.exit(f"{' '.join(cmd[:3])} ... failed ({r.returncode}):\n{r.stdout.decode()[-2000:]}")


def best(cmd, cwd):
    times = []
    for _ in range(RUNS):
        t = time.perf_counter()
        run(cmd, cwd)
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    bindir = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="sixkit-bench-link-")
    os.makedirs(work, exist_ok=True)
    sixasm, sixlink = os.path.join(bindir, "sixasm"), os.path.join(bindir, "sixlink")
    n = max(SIZES)
    six, ca = os.path.join(work, "six"), os.path.join(work, "ca65")
    os.makedirs(six, exist_ok=True)
    os.makedirs(ca, exist_ok=True)
    print(f"generating {n} modules and {LIB_MEMBERS} library members in {work}")
    for j in range(LIB_MEMBERS):
        with open(os.path.join(six, f"l{j}.a"), "w") as f:
            f.write(sixasm_member(j))
        with open(os.path.join(ca, f"l{j}.s"), "w") as f:
            f.write(ca65_member(j))
    with open(os.path.join(ca, "bench.cfg"), "w") as f:
        f.write(LD65_CONFIG)
    print("assembling the library members with sixasm and ca65 (not timed)")
    for j in range(LIB_MEMBERS):
        run([sixasm, f"l{j}.a"], six)
        run(["ca65", f"l{j}.s"], ca)
    half = LIB_MEMBERS // 2
    for lib, members in LIBS.items():
        chosen = [j for j in range(LIB_MEMBERS) if (j < half) == (lib == "bencha")]
        entries = []
        for j in chosen:
            with open(os.path.join(six, f"l{j}.r"), "rb") as f:
                entries.append((f.read(), [f"L{j}"]))
        with open(os.path.join(six, lib + ".lib"), "wb") as f:
            f.write(library(entries))
        if os.path.exists(os.path.join(ca, lib + ".lib")):
            os.remove(os.path.join(ca, lib + ".lib"))
        run(["ar65", "a", lib + ".lib"] + [f"l{j}.o" for j in chosen], ca)

    print(f"\nlink times, best of {RUNS} runs")
    print(f"{'modules':>8} {'sixlink s':>10} {'ld65 s':>10} {'ld65/sixlink':>13}")
    first = None
    for size in SIZES:
        # Each size is a closed ring of modules (the last calls module 0), GROUP modules to an
        # object file: ld65 takes only so many input files, and an object file of several
        # modules back to back is ordinary for sixlink. Both linkers get the same grouping.
        ring_six, ring_ca = os.path.join(work, f"six{size}"), os.path.join(work, f"ca{size}")
        for d in (ring_six, ring_ca):
            os.makedirs(d, exist_ok=True)
        groups = size // GROUP
        for g in range(groups):
            members = range(g * GROUP, (g + 1) * GROUP)
            objects = bytearray()
            for i in members:
                with open(os.path.join(ring_six, f"m{i}.a"), "w") as f:
                    f.write(sixasm_module(i, size))
                run([sixasm, f"m{i}.a"], ring_six)
                with open(os.path.join(ring_six, f"m{i}.r"), "rb") as f:
                    objects += f.read()
            with open(os.path.join(ring_six, f"g{g}.r"), "wb") as f:
                f.write(objects)
            defined = {f"f{i}" for i in members}
            lines = []
            for i in members:
                for line in ca65_module(i, size).splitlines():
                    if line.startswith("\t.import ") and line.split()[1] in defined:
                        continue
                    lines.append(line)
            with open(os.path.join(ring_ca, f"g{g}.s"), "w") as f:
                f.write("\n".join(lines) + "\n")
            run(["ca65", f"g{g}.s"], ring_ca)
        libs = [lib + ".lib" for lib in LIBS]
        six_cmd = [sixlink, "-o", "prog"] + [f"g{g}.r" for g in range(groups)] + \
                  [os.path.join(six, lib) for lib in libs]
        ld_cmd = ["ld65", "-C", os.path.join(ca, "bench.cfg"), "-o", "prog"] + \
                 [f"g{g}.o" for g in range(groups)] + [os.path.join(ca, lib) for lib in libs]
        t_six = best(six_cmd, ring_six)
        t_ld = best(ld_cmd, ring_ca)
        size_six = os.path.getsize(os.path.join(ring_six, "prog")) - 4
        size_ld = os.path.getsize(os.path.join(ring_ca, "prog"))
        print(f"{size:>8} {t_six:>10.4f} {t_ld:>10.4f} {t_ld / t_six:>12.2f}x"
              f"   (images: {size_six} and {size_ld} bytes)")
        if first is None:
            first = (size, t_six)
    size0, t0 = first
    print(f"\nsixlink: {(t_six - t0) / (size - size0) * 1e6:.1f} us for each module beyond "
          f"{size0} (the rest is start-up and the libraries)")


if __name__ == "__main__":
    main()
