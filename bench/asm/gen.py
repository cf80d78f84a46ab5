#!/usr/bin/env python3
"""Writes one realistic 6502 program in the dialects of sixasm, ca65, 64tass, acme and xa65.

usage: gen.py LINES OUTDIR  ->  OUTDIR/prog.a (sixasm), prog_ca65.s, prog_64tass.s, prog_acme.a,
prog_xa.s, each of about LINES lines.

The program is a run of routines, each with labels, every addressing mode, branches, calls, data
and comments, over a common set of equates. Loops branch back by '*'-relative displacements and
calls go to the first 2000 routines, so a sixasm module never needs more symbol numbers than its
12-bit references can hold however long the program grows. The peers whose output is limited to
64 KB (64tass, acme, xa65) start again at $0800 whenever the code nears the top of memory.
"""
import os
import sys

DIALECTS = {
    # name: (file, label suffix, equ format, byte, word, origin, plain asl)
    "sixasm": ("prog.a", "", "{n}\tequ\t{v}", "fcb", "fdb", None, "asl\ta"),
    "ca65": ("prog_ca65.s", ":", "{n} = {v}", ".byte", ".word", None, "asl\ta"),
    "64tass": ("prog_64tass.s", "", "{n} = {v}", ".byte", ".word", "*= $0800", "asl\ta"),
    "acme": ("prog_acme.a", "", "{n} = {v}", "!byte", "!word", "*= $0800", "asl"),
    "xa": ("prog_xa.s", "", "{n} = {v}", ".byt", ".word", "*= $0800", "asl"),
}

EQUATES = [("ptr", "$10"), ("ptr2", "$12"), ("zvar", "$14"), ("zcnt", "$16"),
           ("count", "$0300"), ("vector", "$0302"), ("tabl", "$4000"), ("buf", "$5000"),
           ("limit", "$20"), ("step", "7")]

SECTION_BYTES = 2 + 25 + 2 + 2 + 2 + 3 + 3 + 2 + 2 + 2 + 3 + 3 + 1 + 8 + 6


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


def generate(total, outdir):
    probe = section(0, 0, DIALECTS["sixasm"])
    per = len(probe)
    sections = max(1, (total - len(EQUATES) - 2) // per)
    callees = min(sections, 2000)
    for name, d in DIALECTS.items():
        out = [f"; benchmark program, {total} lines, {name} dialect"]
        if d[5]:
            out.append(d[5])
        out += [d[2].format(n=n, v=v) for n, v in EQUATES]
        pc = 0x0800
        for k in range(sections):
            if d[5] and pc + SECTION_BYTES > 0xF000:
                out.append(d[5])
                pc = 0x0800
            out += section(k, (k * 7 + 3) % callees, d)
            pc += SECTION_BYTES
        while len(out) < total:
            out.append("; padding")
        with open(os.path.join(outdir, d[0]), "w") as f:
            f.write("\n".join(out[:max(total, len(out))]) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: gen.py LINES OUTDIR")
    generate(int(sys.argv[1]), sys.argv[2])
