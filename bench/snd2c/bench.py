#!/usr/bin/env python3
"""Times snd2c on a sound file of 20,000 notes against /bin/true, the cost of starting a
process at all, in the same run: rounds alternate the two, each round runs each command the
same number of times, and the ratio of their times is taken round by round. Prints the median
ratio with the lowest and highest, and the goal of at most 2, for a run that replaces the
outputs of an earlier one and for a run into a directory without them.

usage: bench.py SND2C [--notes 20000] [--rounds 15] [--runs 20]
"""
import argparse
import os
import random
import statistics
import struct
import sys
import tempfile
import time


def timed(cmd, runs, before=None):
    """Wall time of `runs` runs one after the other, started with posix_spawn and waited for
    directly, so starting one costs what a shell pays. `before` runs ahead of each run, outside
    the time taken."""
    null = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
    total = 0.0
    try:
        for _ in range(runs):
            if before:
                before()
            start = time.perf_counter()
            pid = os.posix_spawn(cmd[0], cmd, os.environ, file_actions=actions)
            status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
            total += time.perf_counter() - start
            if status != 0:
                sys.exit(f"{' '.join(cmd)} ended with {status}")
        return total
    finally:
        os.close(null)


def remove_outputs():
    for name in ("TUNE.TXT", "TUNE.BIN"):
        if os.path.exists(name):
            os.unlink(name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("snd2c")
    parser.add_argument("--notes", type=int, default=20000)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    snd2c = os.path.abspath(args.snd2c)
    rng = random.Random(1)
    with tempfile.TemporaryDirectory() as d:
        os.chdir(d)
        with open("TUNE.SND", "wb") as f:
            for _ in range(args.notes):
                # Tones across the scale and a few rests below it, none of duration 0.
                f.write(struct.pack("<HB", rng.randrange(40, 4200), rng.randrange(1, 256)))
        commands = {"snd2c": [snd2c, "TUNE.SND"], "true": ["/bin/true"]}
        timed(commands["snd2c"], 3)  # warm the caches
        # Two cases: the outputs of an earlier run replaced (a rebuild), and a directory
        # without them (a first build).
        results = {}
        for case, before in (("replacing the outputs", None), ("new outputs", remove_outputs)):
            ratios, seconds = [], []
            for r in range(args.rounds):
                order = ["snd2c", "true"] if r % 2 == 0 else ["true", "snd2c"]
                t = {}
                for name in order:
                    t[name] = timed(commands[name], args.runs, before if name == "snd2c" else None)
                ratios.append(t["snd2c"] / t["true"])
                seconds.append(t["snd2c"] / args.runs)
            results[case] = (ratios, seconds)
            if os.path.getsize("TUNE.BIN") != 2 + 3 * args.notes + 3:
                sys.exit("TUNE.BIN does not hold every note")
    for case, (ratios, seconds) in results.items():
        median = statistics.median(ratios)
        print(f"snd2c, {args.notes} notes, {case}: {statistics.median(seconds) * 1000:.2f} ms a run; "
              f"snd2c / /bin/true: {median:.2f} (lowest {min(ratios):.2f}, highest "
              f"{max(ratios):.2f}, {args.rounds} rounds of {args.runs} runs); goal at most 2: "
              f"{'met' if median <= 2 else 'not met'}")


if __name__ == "__main__":
    main()
