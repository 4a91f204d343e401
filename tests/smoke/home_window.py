#!/usr/bin/env python3
"""The start screen as a new user first sees it, in a real X session (Xvfb).

Starts `mervex` with no file and a fresh home, and checks, through the test
probe and the pixels of the screen, the brand line at the top: it is the
word-mark picture, its letters are drawn at the header's size (as tall as
the capitals of the bold name that stands in for it), it draws no icon of
its own, and the one app icon stands before it.
PNG snapshots of the screen go to the snapshot folder.

Usage: home_window.py <mervex> <snapshot folder>
Exit status 77 (skipped) where no X server can run.
"""
import subprocess
import sys
import time

import keys_window as kw
from keys_window import check

# The capitals of the bold name at 15.4 px are 11 px high; a word mark drawn
# smaller than this is not the designed header.
LETTERS_PX = 10


def pixels(x, rect):
    """The screen inside `rect` (left, top, width, height): rows of (r, g, b)."""
    left, top, width, height = (int(round(v)) for v in rect)
    raw = subprocess.run(["ffmpeg", "-v", "error", "-f", "x11grab", "-video_size", f"{width}x{height}",
                          "-i", f"{x.display}+{left},{top}", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                          "-"], env=x.env(), capture_output=True, check=True).stdout
    return [[tuple(raw[(row * width + i) * 3:(row * width + i) * 3 + 3]) for i in range(width)]
            for row in range(height)]


def light(p):
    return sum(p) > 3 * 128


def accent(p):
    """The yellow of the app icon's mark."""
    return p[0] > 200 and p[1] > 170 and p[2] < 90


def brand_line(x):
    s = x.wait(lambda s: s.get("wordMark") and not s.get("studio"), 30)
    if not check(s is not None, "the start screen shows its brand line", f"({x.state().get('wordMark')})"):
        return
    mark = s["wordMark"]
    check(mark["picture"], "the brand line is the word-mark picture")
    r = mark["rect"]
    # Read once the first paint has put the letters on screen.
    deadline = time.time() + 10
    while True:
        shown = pixels(x, r)
        # The letters only: the right half holds no icon, whatever the left holds.
        drawn = [row for row, line in enumerate(shown) if any(light(p) for p in line[len(line) // 2:])]
        if drawn or time.time() > deadline:
            break
        time.sleep(0.1)
    x.snapshot("start-screen")
    height = drawn[-1] - drawn[0] + 1 if drawn else 0
    check(height >= LETTERS_PX, "its letters are drawn at the header's size", f"({height} px high in {r})")
    blue = sum(accent(p) for line in shown for p in line)
    check(blue == 0, "it draws no icon of its own", f"({blue} pixels of the icon's yellow in it)")
    # The app icon (24 px) sits 8 px before it, on the same middle line.
    before = pixels(x, [r[0] - 40, r[1] + r[3] / 2 - 12, 40, 24])
    blue = sum(accent(p) for line in before for p in line)
    check(blue > 24, "the app icon stands before it", f"({blue} pixels of its yellow)")


def main():
    mervex, snapshots = kw.arguments(__doc__)
    x = kw.Session(mervex, snapshots)
    x.prefix = "home"
    try:
        x.start_x()
        x.start_app()
        brand_line(x)
        return kw.outcome(x)
    finally:
        x.stop()


if __name__ == "__main__":
    sys.exit(main())
