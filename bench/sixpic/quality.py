#!/usr/bin/python3
"""How close sixpic's screens come to the picture they were made from, against ImageMagick's
-remap with Floyd-Steinberg onto the same palette (lgr, dlgr, dhgr) and against the nearest
colour per dot pair (hgr). Every screen is decoded from the files written, by this script's own
reading of the file layouts; the error is the mean OKLab distance between the scaled picture and
the screen after a small blur (1 2 1 each way, in linear light).

usage: quality.py SIXPIC [--check] [--keep DIR]
  --check  exit 1 unless sixpic's floyd error is at most ImageMagick's for lgr, dlgr and dhgr on
           every picture, and its hgr error at least 35% below the dot-pair method's on every
           picture
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

# The colours the files stand for: lo-res as the toolkit's lo-res BMPs show them, double
# hi-res as dhgr2pc draws them, hi-res black, white, violet, green, blue, orange.
LORES = [(0x00, 0x00, 0x00), (0x9D, 0x09, 0x66), (0x2A, 0x2A, 0xE5), (0xC7, 0x34, 0xFF),
         (0x00, 0x76, 0x1A), (0x80, 0x80, 0x80), (0x0D, 0xA1, 0xFF), (0xAA, 0xAA, 0xFF),
         (0x55, 0x55, 0x00), (0xF2, 0x5E, 0x00), (0xC0, 0xC0, 0xC0), (0xFF, 0x89, 0xE5),
         (0x38, 0xCB, 0x00), (0xD5, 0xD5, 0x1A), (0x62, 0xF6, 0x99), (0xFF, 0xFF, 0xFE)]
DHGR = [(0, 0, 0), (208, 0, 48), (0, 0, 128), (255, 0, 255), (0, 128, 0), (128, 128, 128),
        (0, 0, 255), (96, 160, 255), (128, 80, 0), (255, 128, 0), (192, 192, 192),
        (255, 144, 128), (0, 255, 0), (255, 255, 0), (64, 255, 144), (255, 255, 255)]
HGR = [(0, 0, 0), (255, 255, 255), (0xFF, 0x44, 0xFD), (0x14, 0xF5, 0x3C), (0x14, 0xCF, 0xFD),
       (0xFF, 0x6A, 0x3C)]

MODES = {"lgr": (40, 48, LORES), "dlgr": (80, 48, LORES), "dhgr": (140, 192, DHGR)}

# ImageMagick's own pictures, and pictures made here: gradients and shapes.
PICTURES = [
    ("rose", ["rose:"]),
    ("wizard", ["wizard:"]),
    ("granite", ["granite:"]),
    ("gradient", ["-size", "320x240", "gradient:#2040c0-#f0d080", "(", "-size", "320x240",
                  "radial-gradient:white-#802020", ")", "-compose", "multiply", "-composite"]),
    ("shapes", ["-size", "320x240", "gradient:skyblue-#204020", "-fill", "#e03030",
                "-draw", "circle 100,120 100,60", "-fill", "#f0f020",
                "-draw", "rectangle 180,40 300,140", "-fill", "#3030a0",
                "-draw", "polygon 160,230 240,150 310,230"]),
]


def lin(v):
    v /= 255.0
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


LIN = [lin(i) for i in range(256)]


def oklab(r, g, b):
    l = (0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b) ** (1 / 3)
    m = (0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b) ** (1 / 3)
    s = (0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b) ** (1 / 3)
    return (0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)


def blurred_lab(pixels, w, h):
    """8-bit RGB rows -> OKLab after the 1 2 1 blur in linear light, edges repeated."""
    linear = [[(LIN[p[0]], LIN[p[1]], LIN[p[2]]) for p in row] for row in pixels]
    k = (1, 2, 1)
    across = [[tuple(sum(k[i] * row[min(max(x + i - 1, 0), w - 1)][c] for i in range(3)) / 4
                     for c in range(3)) for x in range(w)] for row in linear]
    out = []
    for y in range(h):
        rows = [across[min(max(y + i - 1, 0), h - 1)] for i in range(3)]
        out.append([oklab(*(sum(k[i] * rows[i][x][c] for i in range(3)) / 4 for c in range(3)))
                    for x in range(w)])
    return out


def error(reference, screen):
    h, w = len(reference), len(reference[0])
    a, b = blurred_lab(reference, w, h), blurred_lab(screen, w, h)
    total = sum(sum((p - q) ** 2 for p, q in zip(a[y][x], b[y][x])) ** 0.5
                for y in range(h) for x in range(w))
    return total / (w * h)


def rows_of(path):
    im = Image.open(path).convert("RGB")
    px = list(im.getdata())
    return [px[y * im.width:(y + 1) * im.width] for y in range(im.height)]


# ---- the file layouts --------------------------------------------------------------------

def row_offset(y):
    return (y % 8) * 1024 + ((y // 8) % 8) * 128 + (y // 64) * 40


def read_slo(path):
    """2 header bytes (40, 24), then 24 text rows of 40 bytes: low nibble the upper pixel."""
    data = open(path, "rb").read()
    assert data[0] == 40 and data[1] == 24, path
    return [[LORES[(data[2 + 40 * (y // 2) + j] >> (4 * (y & 1))) & 15] for j in range(40)]
            for y in range(48)]


def read_dlo(path):
    """2 header bytes (80, 24), then 24 rows of 40 auxiliary and 40 main bytes; an auxiliary
    nibble is its colour rotated right one bit, so rotating it left gives the colour."""
    data = open(path, "rb").read()
    assert data[0] == 80 and data[1] == 24, path
    out = []
    for y in range(48):
        row = []
        for j in range(40):
            aux = (data[2 + 80 * (y // 2) + j] >> (4 * (y & 1))) & 15
            main = (data[2 + 80 * (y // 2) + 40 + j] >> (4 * (y & 1))) & 15
            row += [LORES[((aux << 1) | (aux >> 3)) & 15], LORES[main]]
        out.append(row)
    return out


def dhgr_dots(data, y):
    """The 560 dots of a row of a .2FC (auxiliary bank, then main): bytes aux 0, main 0, ..."""
    dots = []
    for k in range(80):
        byte = data[(k % 2) * 8192 + row_offset(y) + k // 2]
        dots += [(byte >> b) & 1 for b in range(7)]
    return dots


def read_2fc(path):
    """Colour pixel x is dots 4x..4x+3; dot n shows bit (n + 1) % 4 of the colour."""
    data = open(path, "rb").read()
    out = []
    for y in range(192):
        dots = dhgr_dots(data, y)
        out.append([DHGR[sum(dots[n] << ((n + 1) % 4) for n in range(4 * x, 4 * x + 4))]
                    for x in range(140)])
    return out


def hgr_colours(row):
    """The colour of each of the 280 dots of 40 bytes on an NTSC screen (formats/hires facts):
    a lit dot by a lit dot is white, a lone lit dot its column's colour (even violet/blue, odd
    green/orange by the byte's bit 7), an unlit dot between two lone lit dots of one colour
    that colour, else black."""
    lit = lambda x: 0 <= x < 280 and (row[x // 7] >> (x % 7)) & 1
    pal = lambda x: row[x // 7] >> 7
    lone = lambda x: 2 + (x & 1) + 2 * pal(x)
    out = []
    for x in range(280):
        if lit(x):
            out.append(1 if lit(x - 1) or lit(x + 1) else lone(x))
        elif lit(x - 1) and lit(x + 1) and not lit(x - 2) and not lit(x + 2) and pal(x - 1) == pal(x + 1):
            out.append(lone(x - 1))
        else:
            out.append(0)
    return out


def hgr_screen(page):
    """560 half-dots a row: a dot covers half-dots 2x, 2x+1, moved one to the right by bit 7."""
    out = []
    for y in range(192):
        row = page[row_offset(y):row_offset(y) + 40]
        colours = hgr_colours(row)
        half = [HGR[0]] * 560
        for x in range(280):
            h = 2 * x + (row[x // 7] >> 7)
            for i in (h, h + 1):
                if i < 560:
                    half[i] = HGR[colours[x]]
        out.append(half)
    return out


def naive_hgr(pixels):
    """Nearest of the six colours per dot pair, no dithering, no look at the neighbours; each
    byte's bit 7 as most of its coloured dots want."""
    labs = [oklab(*(LIN[v] for v in c)) for c in HGR]
    page = bytearray(8192)
    for y in range(192):
        want_pal = [[0, 0] for _ in range(40)]
        dots = [0] * 280
        for p in range(140):
            a, b = pixels[y][2 * p], pixels[y][2 * p + 1]
            mean = [(LIN[a[c]] + LIN[b[c]]) / 2 for c in range(3)]
            t = oklab(*mean)
            best = min(range(6), key=lambda i: sum((u - v) ** 2 for u, v in zip(t, labs[i])))
            if best == 1:
                dots[2 * p] = dots[2 * p + 1] = 1
            elif best >= 2:
                x = 2 * p + (best - 2) % 2  # violet, blue even; green, orange odd
                dots[x] = 1
                want_pal[x // 7][(best - 2) // 2] += 1
        for k in range(40):
            byte = sum(dots[7 * k + i] << i for i in range(7))
            if want_pal[k][1] > want_pal[k][0]:
                byte |= 0x80
            page[row_offset(y) + k] = byte
    return bytes(page)


# ---- the runs ----------------------------------------------------------------------------

def run(cmd, cwd):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def palette_png(colours, path):
    im = Image.new("RGB", (len(colours), 1))
    im.putdata(colours)
    im.save(path)


def measure(sixpic, work):
    results = []  # (picture, mode, ours, theirs)
    for name, source in PICTURES:
        run(["convert"] + source + [f"{name}.png"], work)
        for mode, (w, h, colours) in MODES.items():
            scaled = f"{name}-{mode}.png"
            # The picture on the mode's grid, averaged in linear light.
            run(["convert", f"{name}.png", "-colorspace", "RGB", "-filter", "box", "-resize",
                 f"{w}x{h}!", "-colorspace", "sRGB", "-type", "TrueColor", scaled], work)
            palette_png(colours, os.path.join(work, f"pal-{mode}.png"))
            out = f"OUT-{name}-{mode}"
            run([sixpic, scaled, "-m", mode, "--stretch", "-d", "floyd", "-o", out], work)
            ours = {"lgr": read_slo, "dlgr": read_dlo, "dhgr": read_2fc}[mode](
                os.path.join(work, out + {"lgr": ".SLO", "dlgr": ".DLO", "dhgr": ".2FC"}[mode]))
            run(["convert", scaled, "-dither", "FloydSteinberg", "-remap", f"pal-{mode}.png",
                 f"im-{name}-{mode}.png"], work)
            theirs = rows_of(os.path.join(work, f"im-{name}-{mode}.png"))
            reference = rows_of(os.path.join(work, scaled))
            results.append((name, mode, error(reference, ours), error(reference, theirs)))
        # hi-res: the picture at 280 dots for the dot-pair method, at 560 half-dots for sixpic
        # (its grid: the palette bit moves dots by half a dot) and for comparing with the screen.
        run(["convert", f"{name}.png", "-colorspace", "RGB", "-filter", "box", "-resize",
             "280x192!", "-colorspace", "sRGB", "-type", "TrueColor", f"{name}-hgr.png"], work)
        run(["convert", f"{name}.png", "-colorspace", "RGB", "-filter", "box", "-resize",
             "560x192!", "-colorspace", "sRGB", "-type", "TrueColor", f"{name}-hgr560.png"], work)
        out = f"OUT-{name}-hgr"
        run([sixpic, f"{name}-hgr560.png", "-m", "hgr", "--stretch", "-d", "floyd", "-o", out], work)
        reference = rows_of(os.path.join(work, f"{name}-hgr560.png"))
        ours = hgr_screen(open(os.path.join(work, out + ".BIN"), "rb").read())
        naive = hgr_screen(naive_hgr(rows_of(os.path.join(work, f"{name}-hgr.png"))))
        results.append((name, "hgr", error(reference, ours), error(reference, naive)))
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sixpic")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--keep")
    args = parser.parse_args()
    sixpic = os.path.abspath(args.sixpic)
    work = args.keep or tempfile.mkdtemp(prefix="sixpic-quality-")
    os.makedirs(work, exist_ok=True)
    try:
        results = measure(sixpic, work)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    print(f"{'picture':10} {'mode':5} {'sixpic':>8} {'peer':>8} {'ratio':>6}  peer")
    failures = []
    hgr_ours = hgr_theirs = 0.0
    for name, mode, ours, theirs in results:
        peer = "dot pairs" if mode == "hgr" else "IM -remap"
        print(f"{name:10} {mode:5} {ours:8.4f} {theirs:8.4f} {ours / theirs:6.2f}  {peer}")
        if mode == "hgr":
            hgr_ours += ours
            hgr_theirs += theirs
            if 1 - ours / theirs < 0.35:
                failures.append(f"{name} hgr: only {(1 - ours / theirs) * 100:.0f}% below the dot-pair method")
        elif ours > theirs:
            failures.append(f"{name} {mode}: {ours:.4f} > {theirs:.4f}")
    reduction = 1 - hgr_ours / hgr_theirs
    print(f"hgr: sixpic's error is {reduction * 100:.0f}% below the dot-pair method's on average")
    if args.check and failures:
        print("FAILED: " + "; ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
