#!/usr/bin/env python3
"""Writes a 320 x 240 photograph-like PNG for the sixpic demo: an evening sky, a sun, hills, a
lake with ripples and a striped lighthouse, with soft gradients and sharp edges alike. Plain
Python (zlib for the PNG), so the demo needs no picture library.

usage: make_photo.py OUT.PNG
"""
import math
import struct
import sys
import zlib

W, H = 320, 240


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def pixel(x, y):
    horizon = 150
    hill = 128 + 14 * math.sin(x / 37.0) + 8 * math.sin(x / 13.0 + 1.0)
    if y < hill:
        # Sky: deep blue at the top to orange at the horizon, and the sun.
        c = mix((20, 40, 120), (250, 150, 70), (y / horizon) ** 1.4)
        d = math.hypot(x - 220, y - 95)
        if d < 22:
            c = mix((255, 250, 200), (255, 200, 80), d / 22)
        elif d < 50:
            c = mix(mix(c, (255, 210, 120), 0.6), c, (d - 22) / 28)
    elif y < horizon:
        # Hills, lit from the sun's side.
        shade = 0.5 + 0.5 * math.sin(x / 37.0 + 0.8)
        c = mix((30, 70, 30), (90, 150, 60), shade * (1 - (y - hill) / 40))
    else:
        # The lake: the sky mirrored, darker, with ripples.
        ripple = 0.5 + 0.5 * math.sin(y * 1.7 + math.sin(x / 9.0) * 2)
        c = mix((15, 30, 80), (200, 120, 70), (1 - (y - horizon) / (H - horizon)) * 0.8)
        c = mix(c, (255, 220, 150), 0.25 * ripple if abs(x - 220) < 30 - (y - horizon) / 4 else 0)
    # The lighthouse: red and white bands, its lamp, standing on the shore.
    if 60 <= x < 76 and 70 <= y < 150:
        band = ((y - 70) // 12) % 2
        c = (200, 30, 30) if band == 0 else (235, 235, 230)
        c = mix(c, (0, 0, 0), (x - 60) / 30)
    if 56 <= x < 80 and 60 <= y < 70:
        c = (255, 240, 120)
    return tuple(int(round(v)) for v in c)


def write_png(path):
    rows = bytearray()
    for y in range(H):
        rows.append(0)
        for x in range(W):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_photo.py OUT.PNG")
    write_png(sys.argv[1])
