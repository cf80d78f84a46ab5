#!/usr/bin/python3
"""Flaws of sixpic's hi-res screens the error figure of quality.py hides, counted from the files
written (decoded by quality.py's reading of the layout):

- stripes: rows whose mean colour (OKLab a, b of the mean in linear light of the row's dots)
  differs by more than 0.03 from the mean of the rows above and below it. In the lamp of
  ImageMagick's wizard (letterboxed, the default, and stretched) and on a flat pale yellow
  (#FEFBBD, lighter than any yellow the six colours mix).
- notches: rows with a black half-dot between two white dots (a byte without the palette bit
  followed by one with it). Along the right edge of the letterboxed wizard, which falls on an odd
  half-dot, and on a white field on black ending on half-dot 437, with every dither.
- the last dot: how often dot 279 is lit on flat greys, against the other odd dots.

usage: hgr_looks.py SIXPIC
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quality as q  # noqa: E402

LINEAR = [[q.LIN[v] for v in c] for c in q.HGR]


def page_rows(path):
    page = open(path, "rb").read()
    return [page[q.row_offset(y):q.row_offset(y) + 40] for y in range(192)]


def stripe_rows(rows, x0, x1, y0, y1):
    """(rows that stand out, rows looked at) among rows y0 + 1 .. y1 - 1, dots x0 .. x1."""
    means = []
    for y in range(y0, y1 + 1):
        colours = q.hgr_colours(rows[y])[x0:x1 + 1]
        mean = [sum(LINEAR[c][i] for c in colours) / len(colours) for i in range(3)]
        means.append(q.oklab(*mean))
    out = 0
    for i in range(1, len(means) - 1):
        a = (means[i - 1][1] + means[i + 1][1]) / 2
        b = (means[i - 1][2] + means[i + 1][2]) / 2
        if math.hypot(means[i][1] - a, means[i][2] - b) > 0.03:
            out += 1
    return out, len(means) - 2


def notched_rows(rows, k0=1, k1=39):
    count = 0
    for row in rows:
        colours = q.hgr_colours(row)
        if any(not row[k - 1] & 0x80 and row[k] & 0x80 and colours[7 * k - 1] == 1
               and colours[7 * k] == 1 for k in range(k0, k1 + 1)):
            count += 1
    return count


def lit_share(rows, x):
    return sum((row[x // 7] >> (x % 7)) & 1 for row in rows) / len(rows)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    sixpic = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="sixpic-looks-")

    def convert(source, out, *args):
        q.run([sixpic, source, "-m", "hgr", "-o", out] + list(args), work)
        return page_rows(os.path.join(work, out + ".BIN"))

    try:
        q.run(["convert", "wizard:", "wizard.png"], work)
        q.run(["convert", "-size", "560x192", "xc:#FEFBBD", "-type", "TrueColor", "yellow.png"],
              work)
        q.run(["convert", "-size", "560x192", "xc:black", "-fill", "white", "-draw",
               "rectangle 100,0 436,191", "-type", "TrueColor", "edge.png"], work)
        print("stripes: rows whose mean colour stands out from the rows beside it")
        # The lamp: source x 240..360, y 120..180 of 480 x 640; letterboxed it covers half-dots
        # 122..437, stretched the whole screen.
        fit = convert("wizard.png", "WIZARD")
        print("  wizard's lamp, letterboxed     %d of %d rows" % stripe_rows(fit, 135, 185, 34, 58))
        stretched = convert("wizard.png", "WIZARDS", "--stretch")
        print("  wizard's lamp, stretched       %d of %d rows"
              % stripe_rows(stretched, 140, 210, 34, 58))
        for d in ("floyd", "atkinson"):
            flat = convert("yellow.png", "YELLOW", "--stretch", "-d", d)
            print("  flat #FEFBBD, %-9s        %d of %d rows" % ((d,) + stripe_rows(flat, 0, 279, 0, 191)))
        print("notches: rows with a black half-dot between two white dots")
        print("  letterboxed wizard, right edge %d of 192 rows" % notched_rows(fit, 29, 32))
        for d in ("none", "floyd", "atkinson", "bayer"):
            rows = convert("edge.png", "EDGE", "--stretch", "-d", d)
            print("  white ending on half-dot 437, %-8s %d of 192 rows" % (d, notched_rows(rows)))
        print("the last dot: share of rows with dot 279 lit, and of the other odd dots (floyd)")
        for grey in ("404040", "808080", "A0A0A0", "C0C0C0", "E0E0E0"):
            q.run(["convert", "-size", "560x192", "xc:#" + grey, "-type", "TrueColor",
                   "grey.png"], work)
            rows = convert("grey.png", "GREY", "--stretch")
            others = sum(lit_share(rows, x) for x in range(1, 279, 2)) / 139
            print("  #%s  dot 279 %3.0f%%  other odd dots %3.0f%%"
                  % (grey, 100 * lit_share(rows, 279), 100 * others))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
