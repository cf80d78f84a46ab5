#!/usr/bin/python3
"""What colour management costs: sixpic reading a 4000 x 3000 PNG that carries an ICC profile
(8- and 16-bit samples) against ImageMagick converting the same file to sRGB with -profile, and
sixpic on the same pixels without a profile, in rounds; the ratios printed are the medians of
the rounds' ratios, with the lowest and highest. The profile, made here through Little CMS
(liblcms2), is a wide-gamut one (ITU-R BT.2020's primaries, gamma 2.2); the sRGB profile that
ImageMagick converts to comes from Little CMS too.

usage: colour.py SIXPIC [--rounds N]
"""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_profiles(work):
    """wide.icc and srgb.icc in `work`, through Little CMS's C interface."""
    lcms = ctypes.CDLL(ctypes.util.find_library("lcms2") or "liblcms2.so.2")
    lcms.cmsBuildGamma.restype = ctypes.c_void_p
    lcms.cmsBuildGamma.argtypes = [ctypes.c_void_p, ctypes.c_double]
    lcms.cmsCreateRGBProfile.restype = ctypes.c_void_p
    lcms.cmsCreate_sRGBProfile.restype = ctypes.c_void_p
    lcms.cmsSaveProfileToFile.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    xyY = ctypes.c_double * 3
    white = xyY(0.3127, 0.3290, 1.0)
    primaries = (ctypes.c_double * 9)(0.708, 0.292, 1, 0.170, 0.797, 1, 0.131, 0.046, 1)
    curve = lcms.cmsBuildGamma(None, 2.2)
    curves = (ctypes.c_void_p * 3)(curve, curve, curve)
    wide = lcms.cmsCreateRGBProfile(ctypes.byref(white), ctypes.byref(primaries), curves)
    srgb = lcms.cmsCreate_sRGBProfile()
    for profile, name in ((wide, "wide.icc"), (srgb, "srgb.icc")):
        if not profile or not lcms.cmsSaveProfileToFile(
                ctypes.c_void_p(profile), os.path.join(work, name).encode()):
            raise SystemExit("Little CMS could not make " + name)


def timed(cmd, cwd):
    start = time.perf_counter()
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def spread(values):
    return statistics.median(values), min(values), max(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sixpic")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    convert = "/usr/bin/convert"
    if not os.path.exists(convert):
        print("ImageMagick not found at /usr/bin/convert")
        return 1
    sixpic = os.path.abspath(args.sixpic)
    work = tempfile.mkdtemp(prefix="sixpic-colour-")
    try:
        make_profiles(work)
        run = lambda *a: subprocess.run([convert, *a], cwd=work, check=True)
        run("-seed", "4", "-size", "4000x3000", "plasma:fractal", "-depth", "8", "PNG24:plain.png")
        run("plain.png", "-profile", "wide.icc", "PNG24:icc8.png")
        run("plain.png", "-depth", "16", "-profile", "wide.icc", "PNG48:icc16.png")
        rows = {"icc8": [], "icc16": [], "plain": []}
        for _ in range(args.rounds):
            plain = timed([sixpic, "plain.png", "-m", "dhgr", "-o", "P"], work)
            for name in ("icc8", "icc16"):
                theirs = timed([convert, f"{name}.png", "-profile", "srgb.icc", "PPM:/dev/null"],
                               work)
                ours = timed([sixpic, f"{name}.png", "-m", "dhgr", "-o", "P"], work)
                rows[name].append(ours / theirs)
                if name == "icc8":
                    rows["plain"].append(ours / plain)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"4000 x 3000 PNG with an ICC profile, {args.rounds} rounds; medians (lowest-highest)")
    print("  ratio sixpic -m dhgr / convert -profile, 8-bit   %6.2f  [%.2f - %.2f]"
          % spread(rows["icc8"]))
    print("  ratio sixpic -m dhgr / convert -profile, 16-bit  %6.2f  [%.2f - %.2f]"
          % spread(rows["icc16"]))
    print("  ratio sixpic with the profile / without, 8-bit   %6.2f  [%.2f - %.2f]"
          % spread(rows["plain"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
