#!/usr/bin/env python3
"""Writes SPLASH.BIN, the demo's title picture for mkdos33p: a raw Apple II hi-res page 1 screen
(8192 bytes as memory 0x2000-0x3FFF holds it) with a frame and "HELLO" in large letters."""
import sys

WIDTH, HEIGHT = 280, 192

# "HELLO" in a 5 x 7 block font.
FONT = {
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
}
SCALE_X, SCALE_Y = 8, 8
TEXT = "HELLO"


def lit(x, y):
    """True where the dot at column x, row y is on."""
    if x < 4 or x >= WIDTH - 4 or y < 4 or y >= HEIGHT - 4:
        return True  # the frame
    if 8 <= x < WIDTH - 8 and 8 <= y < HEIGHT - 8 and (x + y) % 16 == 0 and not (48 <= y < 144):
        return True  # stripes above and below the text
    left = (WIDTH - len(TEXT) * 6 * SCALE_X) // 2
    top = (HEIGHT - 7 * SCALE_Y) // 2
    gx, gy = (x - left) // SCALE_X, (y - top) // SCALE_Y
    if x >= left and y >= top and 0 <= gy < 7 and 0 <= gx < len(TEXT) * 6:
        cell = gx % 6
        return cell < 5 and FONT[TEXT[gx // 6]][gy][cell] == "#"
    return False


def row_offset(y):
    # Rows one apart lie 0x400 apart, rows eight apart 0x80 apart, thirds of the screen 40 bytes.
    return (y % 8) * 0x400 + ((y // 8) % 8) * 0x80 + (y // 64) * 40


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "SPLASH.BIN"
    screen = bytearray(8192)
    for y in range(HEIGHT):
        for col in range(40):
            value = 0
            for bit in range(7):  # bit 0 is the leftmost dot of the byte
                if lit(col * 7 + bit, y):
                    value |= 1 << bit
            screen[row_offset(y) + col] = value
    with open(out, "wb") as f:
        f.write(screen)


if __name__ == "__main__":
    main()
