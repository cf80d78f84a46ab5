#!/usr/bin/env python3
"""Writes TITLE.BMP, the demo's sample picture: 160 x 96, 24-bit, in Apple II lo-res colours
only (each 2 x 2 block one colour, as pc2lgr samples every other row and column)."""
import struct
import sys

# Lo-res colour number -> R, G, B (the preview colours).
LORES = [(0x00, 0x00, 0x00), (0xE3, 0x1E, 0x60), (0x60, 0x4E, 0xBD), (0xFF, 0x44, 0xFD),
         (0x00, 0xA3, 0x60), (0x9C, 0x9C, 0x9C), (0x14, 0xCF, 0xFD), (0xD0, 0xC3, 0xFF),
         (0x60, 0x72, 0x03), (0xFF, 0x6A, 0x3C), (0x9C, 0x9C, 0x9C), (0xFF, 0xA0, 0xD0),
         (0x14, 0xF5, 0x3C), (0xD0, 0xDD, 0x8D), (0x72, 0xFF, 0xD0), (0xFF, 0xFF, 0xFF)]

# "SIX" in a 3 x 5 block font.
LETTERS = {"S": ["###", "#..", "###", "..#", "###"],
           "I": ["###", ".#.", ".#.", ".#.", "###"],
           "X": ["#.#", "#.#", ".#.", "#.#", "#.#"]}


def block(x, y):
    """Lo-res colour of block (x, y) of the 80 x 48 picture."""
    for i, ch in enumerate("SIX"):
        gx, gy = x - (6 + 5 * i) , y - 4
        if 0 <= gx < 3 and 0 <= gy < 5 and LETTERS[ch][gy][gx] == "#":
            return 15
    if (x - 62) ** 2 + (y - 10) ** 2 <= 30:
        return 13  # the sun
    hill = 30 + (abs(x - 40) // 6)
    if y >= 40:
        return 8  # ground
    if y >= hill:
        return 12 if (x + y) % 7 else 4
    return 6 if y < 16 else 7  # sky, lighter near the horizon


def main(path):
    width, height = 160, 96
    rows = bytearray()
    for file_row in range(height):  # bottom row first
        y = height - 1 - file_row
        for x in range(width):
            r, g, b = LORES[block(x // 2, y // 2)]
            rows += bytes((b, g, r))
    header = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + rows)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "TITLE.BMP")
