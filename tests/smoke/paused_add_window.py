#!/usr/bin/env python3
"""What is added while paused shows in the preview at once, in a real X session.

Starts its own Xvfb and the built `mervex` on a fixture video, pauses on a
moment picked with a click on the ruler, and adds a text, an emoji and a
title card from the library's tiles with xdotool clicks. The preview's
picture is read from the screen by one ffmpeg x11grab that keeps running
(grey frames of the preview's rectangle, each stamped when it arrives): each
add must change the picture, and the time from its click to the changed
picture is printed against the goal of 100 ms (the
stamp is taken after the frame arrives, so it is late, never early; a loaded
machine takes several times as long, so only a picture that never changes
fails). The same runs again over a
project file with captions on screen, in a session of its own. PNG snapshots
go to the snapshot folder.

Usage: paused_add_window.py <mervex> <snapshot folder>
Exit status 77 (skipped) where no X server can run.
"""
import json
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import keys_window as kw  # noqa: E402  (the session, the probe and the checks)

GOAL_MS = 100
# A picture that never changes is the fault; the time to it is measured
# against the goal and printed (a loaded machine takes many times as long:
# 2.5 s seen on two busy cores).
GUARD_MS = 15000


class Grabber:
    """The preview's rectangle as grey frames, each with its arrival time."""

    def __init__(self, session, rect):
        x, y, w, h = rect
        self.w, self.h = w - w % 2, h - h % 2
        self.size = self.w * self.h
        self.proc = subprocess.Popen(
            ["ffmpeg", "-v", "error", "-f", "x11grab", "-framerate", "60", "-video_size", f"{self.w}x{self.h}",
             "-i", f"{session.display}+{x},{y}", "-f", "rawvideo", "-pix_fmt", "gray", "-"],
            env=session.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.lock = threading.Lock()
        self.frames = []  # (arrival, bytes), the last few seconds
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        while True:
            data = self.proc.stdout.read(self.size)
            if not data or len(data) < self.size:
                return
            now = time.monotonic()
            with self.lock:
                self.frames.append((now, data))
                del self.frames[:-600]

    def latest(self):
        with self.lock:
            return self.frames[-1] if self.frames else (0, None)

    def since(self, moment):
        with self.lock:
            return [f for f in self.frames if f[0] > moment]

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def changed(a, b):
    """Pixels that differ clearly between two grey frames, of every third."""
    return sum(1 for p, q in zip(a[::3], b[::3]) if abs(p - q) > 24)


def still(grab, quiet=0.3, limit=10):
    """The picture once it has stopped changing for `quiet` s."""
    deadline = time.monotonic() + limit
    last, since = None, time.monotonic()
    while time.monotonic() < deadline:
        _, frame = grab.latest()
        if frame is not None and last is not None and changed(frame, last) < 20:
            if time.monotonic() - since >= quiet:
                return frame
        else:
            last, since = frame, time.monotonic()
        time.sleep(0.02)
    return grab.latest()[1]


def click(x, at):
    x.xdo("mousemove", str(at[0]), str(at[1]), "click", "1")


FAMILY = {"texto": lambda name: name == "novoTexto" or name.startswith("emoji"),
          "elementos": lambda name: name.startswith("cena_")}


def open_tab(x, tab, button):
    """The tile `button` of the library's tab `tab` on screen, scrolled to
    with the wheel over the panel when it lies further down. Each step waits
    for the window to show its outcome: the state may be read before a click
    or a notch has been handled on a busy machine."""
    at = x.state().get("tabs", {}).get(tab)
    if not at:
        return None
    ours = FAMILY[tab]

    def shown(s):
        return {name: where for name, where in s.get("buttons", {}).items() if ours(name)}

    # A click on the tab that is open closes it: only a closed tab is clicked.
    s = x.state()
    for _ in range(2):
        if shown(s):
            break
        click(x, at)
        s = x.wait(lambda s: shown(s), 10) or x.state()
    tiles = shown(s)
    if not tiles:
        return None
    if button in tiles:
        return tiles[button]
    # Over the panel, away from the rail: down first, then back up. A notch
    # may land between rows of tiles and show none: the wait for a change
    # only paces the notches, it ends nothing.
    anchor = next(iter(tiles.values()))
    for wheel in ["5"] * 15 + ["4"] * 30:
        before = tiles
        x.xdo("mousemove", str(anchor[0]), str(anchor[1]), "click", wheel)
        s = x.wait(lambda s: button in shown(s) or shown(s) != before, 2)
        if s:
            tiles = shown(s)
            if button in tiles:
                return tiles[button]
    return None


def add_once(x, grab, button_at, count):
    """Clicks the tile; the time to the first changed picture, in ms, or None."""
    before = still(grab)
    moment = time.monotonic()
    click(x, button_at)
    deadline = moment + GUARD_MS / 1000
    latency = None
    seen = moment
    while time.monotonic() < deadline and latency is None:
        for arrival, frame in grab.since(seen):
            seen = arrival
            if changed(frame, before) > 60:
                latency = (arrival - moment) * 1000
                break
        time.sleep(0.005)
    x.wait(lambda s: len(s.get("overlays", [])) == count + 1, 5)
    return latency


def close_typing(x):
    """The new text's typing card closes, keeping the text."""
    s = x.wait(lambda s: "QPlainTextEdit" in s.get("focus", ""), 0.5)
    if s:
        x.key("Return")
        x.wait(lambda s: "QPlainTextEdit" not in s.get("focus", ""), 5)
    x.focus_window()
    x.wait(lambda s: s.get("previewBuilt"), 10)


def pause_off_grid(x):
    """A ruler click while paused: a moment the click picks, seldom on a frame."""
    s = x.settled()
    r = s["ruler"]
    left, right = max(r["left"], r["start"]) + 20, min(r["right"], r["end"]) - 20
    at = round(left + (right - left) * 0.37)
    x.xdo("mousemove", str(at), str(r["y"]), "click", "1")
    x.wait(lambda s: s["rate"] == 0 and abs(s["time"] - s["playerTime"]) < 1e-9, 5)
    x.focus_window()
    return x.settled()["time"]


def run_checks(x, label):
    s = x.wait(lambda s: s.get("previewBuilt") and s.get("preview"), 60)
    if s is None:
        print(x.output())
        sys.exit(f"FAIL: the preview of the {label} project was never built")
    paused = pause_off_grid(x)
    print(f"paused at {paused:.4f} s ({label})")
    grab = Grabber(x, x.state()["preview"])
    try:
        for name, tab, button in (("a text", "texto", "novoTexto"), ("an emoji", "texto", "emoji0"),
                                  ("a title card", "elementos", "cena_title")):
            at = open_tab(x, tab, button)
            if not kw.check(at is not None, f"the tile of {name} is on screen ({label})"):
                continue
            # Each item lands over the ones before: the picture changes again.
            count = len(x.state().get("overlays", []))
            latency = add_once(x, grab, at, count)
            x.snapshot(f"paused-add-{label}-{button}")
            kw.check(latency is not None and latency <= GUARD_MS,
                     f"{name} added while paused changes the preview ({label})",
                     f"({'never' if latency is None else f'{latency:.0f} ms'})")
            if latency is not None:
                print(f"   click to changed picture, {name}: {latency:.0f} ms "
                      f"({'within' if latency <= GOAL_MS else 'over'} the goal of {GOAL_MS} ms)")
            close_typing(x)
            now = x.state()["time"]
            kw.check(now == paused, f"the playhead stays where it was ({label})", f"({paused} then {now})")
    finally:
        grab.stop()


def main():
    mervex, snapshots = kw.arguments(__doc__)
    x = kw.Session(mervex, snapshots)
    y = None
    try:
        x.start_x()
        video = os.path.join(x.work, "fala.mp4")
        kw.make_video(video)
        x.start_app(video)
        if x.wait(lambda s: s.get("studio") and not s.get("busy") and s.get("ruler"), 60) is None:
            print(x.output())
            sys.exit("FAIL: the video did not open in the studio")
        x.focus_window()
        run_checks(x, "sem-legenda")

        # The same project with a caption on screen all along.
        saved = os.path.join(x.work, "home", "Videos", "TOVIK Mervex", "fala.darivuvazar")
        x.wait(lambda s: os.path.exists(saved), 10)
        with open(saved) as f:
            project = json.load(f)
        project["words"] = [{"text": f"palavra{i}", "start": i * 0.5, "end": i * 0.5 + 0.45} for i in range(60)]
        with_captions = os.path.join(x.work, "legendas.darivuvazar")
        with open(with_captions, "w") as f:
            json.dump(project, f)
        # A session of its own, as a person opens a project file; the video
        # stays in the first session's folder until the end.
        y = kw.Session(mervex, snapshots)
        y.start_x()
        y.start_app(with_captions)
        if y.wait(lambda s: s.get("studio") and not s.get("busy") and s.get("ruler"), 60) is None:
            print(y.output())
            sys.exit("FAIL: the project with captions did not open")
        y.focus_window()
        run_checks(y, "com-legenda")
        return kw.outcome(y)
    finally:
        if y:
            y.stop()
        x.stop()


if __name__ == "__main__":
    sys.exit(main())
