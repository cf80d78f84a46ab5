#!/usr/bin/env python3
"""Writes a small double hi-res sample picture as a .2FC file (auxiliary bank, then main bank).

The top two thirds show the 16 colours as vertical bars; below them a white diamond on black
over a band of single-dot stripes, so the monochrome view has fine detail to show.
Usage: make_dhgr_sample.py OUT.2FC
"""
import sys


def row_offset(y):
    # Hi-res page 1 interleave, less the page address 0x2000.
    return (y % 8) * 0x400 + ((y // 8) % 8) * 0x80 + (y // 64) * 0x28


def colour(x, y):
    if y < 128:
        return x * 16 // 140
    dx, dy = abs(x - 70), abs(y - 152)
    if dx // 3 + dy <= 20:
        return 15
    return 0


def dot(d, y):
    x, i = divmod(d, 4)
    if y >= 176:
        return 1 if d % 3 == 0 else 0
    # Within a colour pixel the four dots show colour bits 1, 2, 3 and 0.
    return (colour(x, y) >> ((i + 1) % 4)) & 1


def main():
    screen = bytearray(16384)
    for y in range(192):
        for k in range(80):
            byte = 0
            for b in range(7):
                byte |= dot(7 * k + b, y) << b
            bank = 8192 if k % 2 else 0
            screen[bank + row_offset(y) + k // 2] = byte
    with open(sys.argv[1], "wb") as out:
        out.write(screen)


if __name__ == "__main__":
    main()
