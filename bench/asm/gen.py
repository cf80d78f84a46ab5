#!/usr/bin/env python3
"""Writes one realistic 6502 program in the dialects of sixasm, ca65, 64tass, acme and xa65.

usage: gen.py LINES OUTDIR [PART_LINES]  ->  for each part P of the program, OUTDIR/partP.a
(sixasm), partP_ca65.s, partP_64tass.s, partP_acme.a and partP_xa.s; all parts together hold
about LINES lines.

The program is a run of routines, each with labels, every addressing mode, branches, calls, data
and comments, over a common set of equates. It is cut into parts of at most PART_LINES lines
(20,000 by default), each a complete source of its own whose calls stay inside it, as a program
of several modules is written: a sixasm module holds at most 64 KB, and 64tass, acme and xa65
write one 64 KB memory image. So every tool assembles every part to a valid output, and the
tools are compared on the same work.
"""
import os
import sys

DIALECTS = {
    # name: (file pattern, label suffix, equ format, byte, word, origin, plain asl)
    "sixasm": ("part{p}.a", "", "{n}\tequ\t{v}", "fcb", "fdb", None, "asl\ta"),
    "ca65": ("part{p}_ca65.s", ":", "{n} = {v}", ".byte", ".word", None, "asl\ta"),
    "64tass": ("part{p}_64tass.s", "", "{n} = {v}", ".byte", ".word", "*= $0800", "asl\ta"),
    "acme": ("part{p}_acme.a", "", "{n} = {v}", "!byte", "!word", "*= $0800", "asl"),
    "xa": ("part{p}_xa.s", "", "{n} = {v}", ".byt", ".word", "*= $0800", "asl"),
}

EQUATES = [("ptr", "$10"), ("ptr2", "$12"), ("zvar", "$14"), ("zcnt", "$16"),
           ("count", "$0300"), ("vector", "$0302"), ("tabl", "$4000"), ("buf", "$5000"),
           ("limit", "$20"), ("step", "7")]

PART_LINES = 20000


def section(k, callee, d):
    lab = d[1]
    asl = d[6]
    n = k % 200 + 1
    c = (k * 37) % 256
    lines = [
        f"; routine {k} scales table entries into the buffer, then calls routine {callee}",
        f"sub{k}{lab}\tldx\t#{n}",
        f"sub{k}_l{lab}\tlda\ttabl,x\t; next entry",
        "\tclc",
        f"\tadc\t#${c:02x}",
        "\tsta\t(ptr),y",
        "\tlda\t(ptr2,x)",
        "\teor\tzvar,x",
        "\tsta\tbuf,y",
        f"\t{asl}",
        "\tror\tzvar",
        "\tinc\tcount",
        "\tbit\tzcnt",
        "\tiny",
        "\tdex",
        "\tbne\t*-25\t; loop over the entries",
        "\tcmp\t#limit",
        "\tbeq\t*+5",
        f"\tjsr\tsub{callee}",
        "\tldy\tcount+1",
        "\tcpy\t#$20",
        "\tbcc\t*+4",
        "\tldy\t#0",
        "\tsty\tcount+1",
        "\tjmp\t(vector)",
        "\trts",
        f"data{k}{lab}\t{d[3]}\t1,2,3,4,{k % 256},step,limit,255",
        f"\t{d[4]}\ttabl,buf,sub{callee}",
        "",
    ]
    return lines


def part_sizes(total, part_lines):
    """Lines of each part: full parts, then the rest."""
    sizes = [part_lines] * (total // part_lines)
    if total % part_lines:
        sizes.append(total % part_lines)
    return sizes or [total]


def write_part(p, lines, first, outdir):
    """One part of LINES lines whose routines are numbered from FIRST; returns the routines."""
    per = len(section(0, 0, DIALECTS["sixasm"]))
    header = 2 + len(EQUATES)
    sections = max(1, (lines - header) // per)
    for name, d in DIALECTS.items():
        out = [f"; benchmark program, part {p}, {lines} lines, {name} dialect"]
        if d[5]:
            out.append(d[5])
        out += [d[2].format(n=n, v=v) for n, v in EQUATES]
        for i in range(sections):
            out += section(first + i, first + (i * 7 + 3) % sections, d)
        while len(out) < lines:
            out.append("; padding")
        with open(os.path.join(outdir, d[0].format(p=p)), "w") as f:
            f.write("\n".join(out) + "\n")
    return sections


def generate(total, outdir, part_lines=PART_LINES):
    """Writes the parts; returns their number."""
    first = 0
    sizes = part_sizes(total, part_lines)
    for p, lines in enumerate(sizes):
        first += write_part(p, lines, first, outdir)
    return len(sizes)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: gen.py LINES OUTDIR [PART_LINES]")
    generate(int(sys.argv[1]), sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else PART_LINES)
