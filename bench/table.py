#!/usr/bin/env python3
"""Runs every benchmark of bench/ on the programs of BIN_DIR, one after the other, keeps each
one's whole output in LOG_DIR, and prints one table of what was measured: the work, the ratio
(the median over rounds, with the lowest and highest where the benchmark takes rounds; else the
best of several runs) and the goal. A benchmark whose peer tool is not installed is skipped with
a note; a line a benchmark no longer prints shows as "see its log".

usage: table.py BIN_DIR [LOG_DIR]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
NUM = r"([0-9]+(?:\.[0-9]+)?)"


def run(name, cmd, logs):
    """Runs a benchmark, its output going to LOG_DIR/NAME.log; returns the output."""
    print(f"running {name}: {' '.join(cmd)}", flush=True)
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    with open(os.path.join(logs, name + ".log"), "w") as f:
        f.write(r.stdout)
    return r.stdout


def spread(median, low=None, high=None):
    if low is None:
        return f"{float(median):.2f}"
    return f"{float(median):.2f} ({float(low):.2f}-{float(high):.2f})"


def met(ratio, goal):
    """yes or no for a goal of "at most X" or "under X", by the median; "" for no goal."""
    g = re.match(rf"(at most|under) {NUM}", goal)
    r = re.match(NUM, ratio)
    if not g or not r:
        return ""
    value, bound = float(r.group(1)), float(g.group(2))
    return "yes" if (value <= bound if g.group(1) == "at most" else value < bound) else "no"


def asm_rows(bindir, logs):
    rows = []
    sixasm = os.path.join(bindir, "sixasm")
    if not shutil.which("64tass"):
        return [("sixasm builds vs 64tass", "skipped: 64tass not installed", "")]
    out = run("asm-build", [sys.executable, os.path.join(HERE, "asm", "build.py"), sixasm], logs)
    found, peak = False, None
    for m in re.finditer(rf"^\s*(\d+)\s+(\d+)\s+{NUM}\s+{NUM}\s+{NUM}\s+{NUM}\s+{NUM}\s+(\S+)"
                         rf"\s+{NUM}\s+(\S+)\s+{NUM}\s+{NUM}", out, re.M):
        lines, files = int(m.group(1)), int(m.group(2))
        found = True
        rows.append((f"sixasm, {lines:,} lines as {files} file{'s' if files > 1 else ''}, one "
                     "process each, vs 64tass in one file", spread(m.group(5), m.group(6),
                                                                  m.group(7)),
                     f"at most {m.group(8)}" if m.group(8) != "-" else "-"))
        rows.append(("  the same, /bin/true once per file (the process floor)", m.group(9), "-"))
        if m.group(10) != "-":
            rows.append(("  the same, a static program that returns at once, once per file",
                         m.group(10), "-"))
        peak = m.group(12)
    if peak:
        rows.append(("  peak memory of one sixasm run, MB", peak, "under 4"))
    lin = re.search(rf"time per line at .*?: {NUM}", out)
    if lin:
        rows.append(("  sixasm time per line, largest / second size", lin.group(1),
                     "at most 1.25 (linear)"))
    if not found:
        rows.append(("sixasm builds vs 64tass", "see its log", ""))
    out = run("asm-speed", [sys.executable, os.path.join(HERE, "asm", "speed.py"), sixasm], logs)
    one = re.search(rf"one file of 1,000,000 lines.*\n\s*sixasm .*?ratio {NUM} \({NUM}-{NUM}\)",
                    out)
    rows.append(("sixasm, one file of 1,000,000 lines, vs 64tass",
                 spread(*one.groups()) if one else "see its log", "at most 0.12"))
    b = re.search(rf"static floor for \d+ processes {NUM} s \({NUM} .*\n\s*sixasm .*?without the "
                  rf"floor {NUM} \({NUM}-{NUM}\)", out)
    rows.append(("sixasm, 100 files of 10,000 lines, one process each, vs 64tass in one file, "
                 "the static floor taken off", spread(*b.groups()[2:]) if b else "see its log",
                 "at most 0.12"))
    if b:
        rows.append(("  the same, the static floor for the 100 processes",
                     f"{float(b.group(2)):.2f}", "-"))
    out = run("asm-parts", [sys.executable, os.path.join(HERE, "asm", "bench.py"), sixasm], logs)
    for m in re.finditer(rf"^\s*(\d+)\s+(\d+)\s+64tass\s+{NUM}\s+\S+\s+{NUM}", out, re.M):
        rows.append((f"sixasm, {int(m.group(1)):,} lines in parts of 20,000, vs 64tass",
                     f"{1 / float(m.group(4)):.2f}", "-"))
    sixpca = os.path.join(bindir, "sixpca")
    if os.path.exists(sixpca):
        out = run("asm-pca", [sys.executable, os.path.join(HERE, "asm", "bench_pca.py"), sixpca],
                  logs)
        m = re.search(rf"largest -S/plain ratio: {NUM}", out)
        rows.append(("sixpca -S vs plain, largest module", m.group(1) if m else "see its log",
                     "at most 2.2"))
    return rows


def link_rows(bindir, logs):
    if not all(shutil.which(t) for t in ("ca65", "ld65", "ar65")):
        return [("sixlink vs ld65", "skipped: cc65 not installed", "")]
    out = run("link", [os.path.join(HERE, "link", "run.sh"), bindir], logs)
    rows = []
    # "objects     1000 short        5.1      17.3   0.30  [0.26 - 0.41]"
    for m in re.finditer(rf"^(\w+)\s+(\d+)\s+(\w+)\s+{NUM}\s+{NUM}\s+{NUM}\s+\[{NUM} - {NUM}\]",
                         out, re.M):
        shape = ("modules from libraries" if m.group(1).startswith("lib")
                 else "modules, one a file" if m.group(1) == "perfile" else "modules")
        names = "names sharing 8 characters" if m.group(3) != "short" else "short names"
        rows.append((f"sixlink, {m.group(2)} {shape}, {names}, vs ld65",
                     spread(m.group(6), m.group(7), m.group(8)), "at most 0.50"))
    for m in re.finditer(rf"^perfile (\d+): .*? take {NUM} ms, {NUM} of ld65's time", out, re.M):
        rows.append((f"  the same {m.group(1)} files only opened, fstat'd, read and closed",
                     m.group(3), "-"))
    for m in re.finditer(rf"^perfile (\d+): .*? on (\d+) threads, as sixlink reads its inputs, "
                         rf"{NUM} ms, {NUM} of ld65's time", out, re.M):
        rows.append((f"  the same {m.group(1)} files so read on {m.group(2)} threads, as sixlink "
                     "reads its inputs", m.group(4), "-"))
    return rows or [("sixlink vs ld65", "see its log", "")]


def pictures_rows(bindir, logs):
    out = run("pictures", [os.path.join(HERE, "pictures", "run.sh"), bindir], logs)
    rows = []
    for m in re.finditer(rf"^(\S.*?)\s+{NUM}\s+{NUM}\s+{NUM}\s+{NUM}(\s|$)", out, re.M):
        rows.append((f"{m.group(1)}, x /bin/true", spread(m.group(2), m.group(3), m.group(4)),
                     f"at most {m.group(5)}"))
    return rows or [("picture programs vs /bin/true", "see its log", "")]


def snd2c_rows(bindir, logs):
    out = run("snd2c", [sys.executable, os.path.join(HERE, "snd2c", "bench.py"),
                        os.path.join(bindir, "snd2c")], logs)
    rows = []
    for m in re.finditer(rf"^(snd2c, .*?): .*?: {NUM} \(lowest {NUM}, highest {NUM}", out, re.M):
        rows.append((f"{m.group(1)}, x /bin/true", spread(m.group(2), m.group(3), m.group(4)),
                     "at most 2"))
    return rows or [("snd2c vs /bin/true", "see its log", "")]


def sixpic_rows(bindir, logs):
    if not shutil.which("djpeg"):
        return [("sixpic vs djpeg", "skipped: djpeg (libjpeg-turbo-progs) not installed", "")]
    out = run("sixpic", [os.path.join(HERE, "sixpic", "run.sh"), bindir], logs)
    m = re.search(rf"ratio sixpic / djpeg\s+{NUM}\s+\[{NUM} - {NUM}\]", out)
    rows = [("sixpic, 1920 x 1080 JPEG to double hi-res, vs djpeg at the same scale",
             spread(*m.groups()) if m else "see its log", "at most 2")]
    m = re.search(rf"ratio sixpic -m hgr / djpeg\s+{NUM}\s+\[{NUM} - {NUM}\]", out)
    rows.append(("sixpic, the same JPEG to hi-res, one processor, vs djpeg at the same scale",
                 spread(*m.groups()) if m else "see its log", "at most 70"))
    m = re.search(rf"hgr processor time, two processors / one\s+{NUM}\s+\[{NUM} - {NUM}\]", out)
    rows.append(("  its processor time on two processors / on one",
                 spread(*m.groups()) if m else "see its log", "at most 1"))
    m = re.search(rf"two one-processor runs at once / one alone\s+{NUM}\s+\[{NUM} - {NUM}\]", out)
    if m:
        rows.append(("  the same, two one-processor runs at once / one alone (the machine's share)",
                     spread(*m.groups()), "-"))
    return rows


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    bindir = os.path.abspath(sys.argv[1])
    logs = sys.argv[2] if len(sys.argv) == 3 else tempfile.mkdtemp(prefix="sixkit-bench-logs-")
    os.makedirs(logs, exist_ok=True)
    rows = []
    for part in (asm_rows, link_rows, pictures_rows, snd2c_rows, sixpic_rows):
        rows += part(bindir, logs)
    width = max(len(r[0]) for r in rows)
    rwidth = max(len("ratio"), max(len(r[1]) for r in rows))
    print()
    gwidth = max(len("goal"), max(len(r[2]) for r in rows))
    print(f"| {'work':{width}} | {'ratio':{rwidth}} | {'goal':{gwidth}} | met")
    print(f"|-{'-' * width}-|-{'-' * rwidth}-|-{'-' * gwidth}-|----")
    for work, ratio, goal in rows:
        print(f"| {work:{width}} | {ratio:{rwidth}} | {goal:{gwidth}} | {met(ratio, goal)}")
    print(f"\nevery benchmark's whole output: {logs}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
