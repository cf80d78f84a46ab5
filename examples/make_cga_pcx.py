#!/usr/bin/env python3
"""Writes CASTLE.PCX, the demo's CGA picture: 320 x 200, four colours (0 black, 1 cyan, 2 magenta,
3 white on a CGA screen), run-length encoded. Run from examples/: python3 make_cga_pcx.py"""
import struct


def pixel(x, y):
    # Night sky (black) with a white moon, magenta hills, a cyan castle with black windows.
    if (x - 262) ** 2 + (y - 38) ** 2 < 18 ** 2:
        return 3
    if y > 150 - 20 * (((x // 40) % 2) * ((x % 40) / 40.0) + (1 - (x // 40) % 2) * (1 - (x % 40) / 40.0)):
        return 2
    if 90 <= x < 210 and 70 <= y <= 150:
        if y < 82 and (x // 10) % 2 == 1:
            return 0  # battlements
        if 110 <= y < 130 and (x - 100) % 30 < 10:
            return 0  # windows
        if x >= 140 and x < 160 and y >= 120:
            return 0  # gate
        return 1
    if (x * 7 + y * 13) % 97 == 0 and y < 120:
        return 3  # stars
    return 0


def main():
    header = bytearray(128)
    header[0], header[1], header[2], header[3] = 10, 5, 1, 2
    struct.pack_into("<HHHH", header, 4, 0, 0, 319, 199)
    header[65] = 1
    struct.pack_into("<H", header, 66, 80)
    data = bytearray()
    for y in range(200):
        row = []
        for i in range(80):
            b = 0
            for p in range(4):
                b = (b << 2) | pixel(4 * i + p, y)
            row.append(b)
        i = 0
        while i < 80:
            run = 1
            while i + run < 80 and run < 63 and row[i + run] == row[i]:
                run += 1
            if run > 1 or (row[i] & 0xC0) == 0xC0:
                data += bytes([0xC0 | run, row[i]])
            else:
                data.append(row[i])
            i += run
    with open("CASTLE.PCX", "wb") as f:
        f.write(header + data)


if __name__ == "__main__":
    main()
