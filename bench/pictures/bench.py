#!/usr/bin/env python3
"""Times pc2lgr, pc2dhgr, dhgr2pc, dhgrgray (both ways) and clip2pc on the inputs each is made
for, and /bin/true, the cost of starting any process, in the same run. Each round runs every
command RUNS times; a program's time in a round is divided by /bin/true's time in that round, and
the table shows the median ratio over the rounds with the lowest and highest, beside the goal.

usage: bench.py BIN_DIR [--rounds N] [--runs N]
"""
import argparse
import os
import statistics
import struct
import sys
import tempfile
import time


def bmp24(width, height, colour):
    """A 24-bit BMP with the 40-byte header, rows bottom first, of colour(x, y) as (r, g, b)."""
    row_bytes = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = colour(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + bytes(row_bytes - len(row)))
    pixels = b"".join(rows)
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return header + info + pixels


# The 16 lo-res colours as the emulator shows them, and the four levels of the PC colours.
LORES = [(0, 0, 0), (227, 30, 96), (96, 78, 189), (255, 68, 253), (0, 163, 96), (156, 156, 156),
         (20, 207, 253), (208, 195, 255), (96, 114, 3), (255, 106, 60), (156, 156, 156),
         (255, 160, 208), (20, 245, 60), (208, 221, 141), (114, 255, 208), (255, 255, 255)]
LEVELS = (0x00, 0x55, 0xAA, 0xFF)


def make_inputs(work):
    def put(name, data):
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)

    put("LORES.BMP", bmp24(160, 96, lambda x, y: LORES[(x // 2 + 3 * (y // 2)) % 16]))
    # Colours of every kind: exact reference colours, colours that round to one, and others.
    put("PHOTO.BMP", bmp24(320, 200, lambda x, y: (LEVELS[x % 4], (x * 7 + y * 3) % 256,
                                                   LEVELS[(x // 4 + y) % 4])))
    put("SCREEN.2FC", bytes((i * 37 + (i >> 7)) & 0x7F for i in range(16384)))
    put("MINI.MIN", bytes((i * 13) & 0xFF for i in range(576)))


# name, arguments, standard input, goal (at most this many times /bin/true)
CASES = [
    ("pc2lgr 160x96 24-bit", ["pc2lgr", "LORES.BMP", "OUTLO"], b"", 2),
    ("pc2dhgr 320x200 24-bit, ' S'", ["pc2dhgr", "PHOTO.BMP", "OUTDH"], b" S", 3),
    ("dhgr2pc .2FC", ["dhgr2pc", "SCREEN.2FC", "COLOUR"], b"", 2),
    ("dhgrgray .2FC to BMP", ["dhgrgray", "SCREEN.2FC"], b"", 2),
    ("dhgrgray BMP to .2FC", ["dhgrgray", "SCREEN.BMP"], b"", 2),
    ("clip2pc Minipic", ["clip2pc", "MINI.MIN"], b"", 2),
]


def timed(argv, stdin, runs, cwd, env):
    """Wall time of `runs` runs, one after the other, each fed `stdin` from a file; the exit
    status of the last."""
    null = os.open(os.devnull, os.O_WRONLY)
    feed = os.path.join(cwd, ".stdin")
    with open(feed, "wb") as f:
        f.write(stdin)
    status = 0
    start = time.perf_counter()
    for _ in range(runs):
        inp = os.open(feed, os.O_RDONLY)
        actions = [(os.POSIX_SPAWN_DUP2, inp, 0), (os.POSIX_SPAWN_DUP2, null, 1),
                   (os.POSIX_SPAWN_DUP2, null, 2)]
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
        status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
        os.close(inp)
    elapsed = time.perf_counter() - start
    os.close(null)
    return elapsed, status


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin)
    env = dict(os.environ)
    env["SIXKIT_VIDEO"] = "headless"
    env.pop("SIXKIT_SCREENSHOT", None)
    with tempfile.TemporaryDirectory() as work:
        make_inputs(work)
        os.chdir(work)
        # dhgrgray's BMP input is the BMP it writes from the screen.
        _, status = timed([os.path.join(bin_dir, "dhgrgray"), "SCREEN.2FC"], b"", 1, work, env)
        if status != 0:
            sys.exit("dhgrgray could not make the monochrome BMP")
        ratios = {name: [] for name, *_ in CASES}
        floor = []
        for _ in range(args.rounds):
            base, _ = timed(["/bin/true"], b"", args.runs, work, env)
            floor.append(base / args.runs)
            for name, argv, stdin, _goal in CASES:
                t, status = timed([os.path.join(bin_dir, argv[0])] + argv[1:], stdin, args.runs,
                                  work, env)
                if status != 0:
                    sys.exit(f"{name}: exit status {status}")
                ratios[name].append(t / base)
    print(f"/bin/true: {statistics.median(floor) * 1e3:.2f} ms a run (median of {args.rounds} "
          f"rounds of {args.runs} runs)")
    print(f"{'work':34} {'x /bin/true':>12} {'min':>6} {'max':>6} {'goal':>6}")
    missed = 0
    for name, _argv, _stdin, goal in CASES:
        r = ratios[name]
        median = statistics.median(r)
        missed += median > goal
        print(f"{name:34} {median:12.2f} {min(r):6.2f} {max(r):6.2f} {goal:6.1f}"
              f"{'' if median <= goal else '  over the goal'}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
