#!/usr/bin/env python3
"""The built program in a real X session, driven the way a person drives it.

Starts its own Xvfb, opens a fixture video in `mervex`, and presses keys and
clicks with xdotool (XTEST: the same path as a keyboard). It reads the
program's state from the test probe (MERVEX_TEST_PROBE) and checks: Space
plays and pauses, Right steps one frame in the readout, a click on the ruler
while paused shows the new time, and every key of the shortcuts list does
what the list says. PNG snapshots of the screen go to the snapshot folder.

Usage: keys_window.py <mervex> <snapshot folder> [--bench N]
With --bench, presses keys N times and prints the time from each press to
the editor's change instead of running the checks.
Exit status 77 (skipped) where no X server can run. MERVEX_KEEP_TEST_WORK=1
keeps the scratch folder (the probe's files, the program's output).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
FRAME = 1 / 30

# The paused seek of the ruler is being mended apart from the keys: until
# then its failure is reported as pending, not as a failure of this test.
PAUSED_SEEK_MENDED = True


def skip(why):
    print(f"SKIPPED: {why}")
    sys.exit(SKIP)


failures = []
pending = []


def check(ok, what, detail=""):
    if ok:
        print(f"ok: {what}")
    else:
        print(f"FAIL: {what} {detail}")
        failures.append(what)
    return ok


def clock(seconds):
    """The readout's text for a time, as the program writes it."""
    seconds = max(seconds, 0)
    minutes = int(seconds) // 60
    rest = f"{seconds % 60:.1f}".replace(".", ",")
    if rest == "60,0":
        minutes, rest = minutes + 1, "0,0"
    if len(rest) < 4:
        rest = "0" + rest
    return f"{minutes}:{rest}"


class Session:
    prefix = "keys"  # of the snapshots' names

    def __init__(self, mervex, snapshots):
        self.mervex = mervex
        self.snapshots = snapshots
        self.work = tempfile.mkdtemp(prefix="mervex-keys-")
        self.xvfb = None
        self.app = None
        self.display = None
        self.shot = 0

    # --- the X server and the program -------------------------------------
    def start_x(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.work, "xvfb.txt"), "w"))
        os.close(write)
        number = b""
        deadline = time.time() + 20
        while time.time() < deadline and not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            self.stop()
            skip("Xvfb could not start an X server here")
        self.display = ":" + number.decode().strip()

    def env(self):
        e = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "MERVEX_SMOKE_SCRIPT", "MERVEX_SMOKE_SAVE_TO"):
            e.pop(name, None)
        home = os.path.join(self.work, "home")
        e.update(DISPLAY=self.display, HOME=home, XDG_CONFIG_HOME=f"{self.work}/config",
                 XDG_DATA_HOME=f"{self.work}/data", XDG_CACHE_HOME=f"{self.work}/cache",
                 XDG_STATE_HOME=f"{self.work}/state", XDG_RUNTIME_DIR=f"{self.work}/run",
                 MERVEX_TEST_PROBE=self.probe)
        return e

    def start_app(self, *files):
        self.probe = os.path.join(self.work, "probe")
        os.makedirs(self.probe, mode=0o700)
        for d in ("home", "config", "data", "cache", "state"):
            os.makedirs(os.path.join(self.work, d))
        os.makedirs(os.path.join(self.work, "run"), mode=0o700)
        self.out = open(os.path.join(self.work, "out.txt"), "w")
        self.app = subprocess.Popen([self.mervex, *files], env=self.env(), stdout=self.out, stderr=subprocess.STDOUT)

    def stop(self):
        for proc in (self.app, self.xvfb):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        if not os.environ.get("MERVEX_KEEP_TEST_WORK"): shutil.rmtree(self.work, ignore_errors=True)

    def output(self):
        self.out.flush()
        with open(os.path.join(self.work, "out.txt")) as f:
            return f.read()[-4000:]

    # --- reading and driving ----------------------------------------------
    def state(self):
        try:
            with open(os.path.join(self.probe, "state.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def wait(self, test, limit=10.0):
        """The first state for which `test` holds, or None after `limit` s."""
        deadline = time.time() + limit
        while time.time() < deadline:
            if self.app.poll() is not None:
                print(self.output())
                sys.exit(f"FAIL: the program ended with status {self.app.returncode}")
            s = self.state()
            if s and test(s):
                return s
            time.sleep(0.02)
        return None

    def settled(self, quiet=0.3):
        """The state once it stopped changing for `quiet` s, but for the
        moving time of a playing player (and the ruler that follows it), with
        no change of the project waiting for its commit."""
        moving = ("time", "playerTime", "readout", "ruler")
        last, since = None, time.time()
        deadline = time.time() + 10  # a guard: the commit ends the wait
        while time.time() < deadline:
            s = self.state()
            still = {k: v for k, v in s.items() if k not in moving}
            if still != last or s.get("commitPending"):
                last, since = still, time.time()
            elif time.time() - since >= quiet:
                return s
            time.sleep(0.02)
        return self.state()

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], env=self.env(), check=True, capture_output=True)

    def key(self, name):
        self.xdo("key", "--clearmodifiers", name)

    def keys_handled(self):
        try:
            with open(os.path.join(self.probe, "keys.log")) as f:
                return len(f.readlines())
        except OSError:
            return 0

    def press(self, name):
        """Presses a key and returns the state after the program took it."""
        before = self.keys_handled()
        self.key(name)
        # Each key of a chord leaves a line once decided; one that a menu's
        # shortcut took leaves none.
        deadline = time.time() + 1.5
        while self.keys_handled() < before + len(name.split("+")) and time.time() < deadline:
            time.sleep(0.01)
        return self.settled(0.25)

    prefix = "keys"  # of the snapshot files

    def snapshot(self, name):
        self.shot += 1
        path = os.path.join(self.snapshots, f"{self.prefix}-{self.shot:02d}-{name}.png")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-video_size", "1600x1000", "-i", self.display,
                        "-frames:v", "1", path], env=self.env(), check=False)

    def focus_window(self):
        """Gives the keyboard back to the editor window, as a click on its
        title would."""
        wid = self.state().get("window")
        if wid:
            subprocess.run(["xdotool", "windowraise", wid, "windowfocus", "--sync", wid], env=self.env(),
                           capture_output=True, timeout=10)
        self.xdo("mousemove", "700", "300")


def make_video(path):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=360x640:rate=30:duration=30",
                    "-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-c:v", "mpeg4", "-q:v", "5", "-g", "30",
                    "-c:a", "aac", "-shortest", path], check=True)


def near(a, b, tolerance=0.002):
    return a is not None and b is not None and abs(a - b) <= tolerance


def readout_time(s):
    return s.get("readout", "").split(" / ")[0]


# --- the checks -------------------------------------------------------------

def play_and_pause(x):
    s = x.press("space")
    check(s["rate"] > 0, "Space plays", f"(rate {s['rate']})")
    start = s["time"]
    s = x.wait(lambda s: s["time"] > start + 0.5, 5)
    check(s is not None, "the time goes on while playing")
    x.snapshot("playing")
    s = x.press("space")
    # A loaded machine may take a while to stop the sound and tell the state.
    s = x.wait(lambda s: s.get("rate") == 0, 5) or s
    check(s["rate"] == 0, "Space pauses", f"(rate {s['rate']})")
    s = x.settled(0.3)
    held = s["time"]
    time.sleep(0.4)
    s = x.state()
    check(s["time"] == held, "the time stays while paused", f"({held} then {s['time']})")
    check(readout_time(s) == clock(s["time"]), "the readout shows the paused time", f"({s['readout']}, {s['time']})")


def frame_step(x):
    before = x.state()["time"]
    s = x.press("Right")
    check(near(s["time"], min(before + FRAME, s["duration"])), "Right steps one frame", f"({before} → {s['time']})")
    check(readout_time(s) == clock(s["time"]), "the readout follows the frame step", f"({s['readout']}, {s['time']})")
    # A loaded machine can have played to the end before the pause: Right
    # then stays at the end, and Left steps back from there.
    stepped = s["time"]
    s = x.press("Left")
    check(near(s["time"], max(stepped - FRAME, 0)), "Left steps one frame back", f"({stepped} → {s['time']})")


def paused_ruler_click(x):
    s = x.settled()
    r = s["ruler"]
    # A point of the ruler on screen, well away from the playhead.
    left, right = max(r["left"], r["start"]) + 20, min(r["right"], r["end"]) - 20
    now = r["start"] + (r["end"] - r["start"]) * s["time"] / s["duration"]
    at = round(left + (right - left) * (0.25 if now > (left + right) / 2 else 0.75))
    target = (at - r["start"]) / (r["end"] - r["start"]) * s["duration"]
    x.xdo("mousemove", str(at), str(r["y"]), "click", "1")
    after = x.wait(lambda s: abs(s["time"] - target) < 0.2 and readout_time(s) == clock(s["time"]), 2)
    x.snapshot("paused-ruler-click")
    s = x.state()
    ok = after is not None and s["rate"] == 0
    what = "a ruler click while paused shows the new time in the readout"
    if ok:
        print(f"ok: {what} ({s['readout']})")
    elif PAUSED_SEEK_MENDED:
        check(False, what, f"(aimed at {target:.2f}: time {s['time']}, readout {s['readout']})")
    else:
        print(f"PENDING (paused seek, mended apart): {what}: aimed at {target:.2f}, time {s['time']}, "
              f"readout {s['readout']}")
        pending.append(what)
    x.focus_window()


def library_tabs(x):
    """The captions and AI tabs open their panels from a click on the rail."""
    for tab, panel in (("legendas", "painelLegendas"), ("ia", "painelIA")):
        at = x.state().get("tabs", {}).get(tab)
        if not at:
            check(False, f"the {tab} tab is on the rail")
            continue
        x.xdo("mousemove", str(at[0]), str(at[1]), "click", "1")
        shown = x.wait(lambda s: s.get("libraryPanel") == panel, 5)
        time.sleep(0.5)  # the panel's first paint
        x.snapshot(f"tab-{tab}")
        s = x.state()
        check(shown is not None, f"a click on the {tab} tab shows its panel", f"({s.get('libraryPanel')})")
        check(s.get("libraryPanelOverflow", 0) <= 0, f"the {tab} panel fits the library's width",
              f"({s.get('libraryPanelOverflow')} px past it)")
    at = x.state().get("tabs", {}).get("modelos")
    if at:
        x.xdo("mousemove", str(at[0]), str(at[1]), "click", "1")
    x.focus_window()


def inspector_groups(x):
    """With nothing selected the inspector shows the eight groups, three of
    them open; a click on the first header closes its group and a second
    click opens it again (the first header is on screen whatever the groups
    above it hold)."""
    s = x.wait(lambda s: len(s.get("inspectorGroups", {})) == 8, 5)
    groups = (s or x.state()).get("inspectorGroups", {})
    check(len(groups) == 8, "the inspector shows the eight groups of the whole video", f"({sorted(groups)})")
    opened = sorted(title for title, g in groups.items() if g["open"])
    check(opened == ["Formato e enquadramento", "Legendas", "Visual"], "three groups start open", f"({opened})")
    x.snapshot("inspector")
    visual = groups.get("Visual")
    if visual:
        at = [str(visual["at"][0]), str(visual["at"][1])]
        x.xdo("mousemove", *at, "click", "1")
        s = x.wait(lambda s: s.get("inspectorGroups", {}).get("Visual", {}).get("open") is False, 5)
        check(s is not None, "a click on the \"Visual\" header closes its group")
        x.snapshot("inspector-visual-closed")
        x.xdo("mousemove", *at, "click", "1")
        s = x.wait(lambda s: s.get("inspectorGroups", {}).get("Visual", {}).get("open") is True, 5)
        check(s is not None, "a second click opens it again")
    x.focus_window()


def every_listed_key(x):
    tested = set()

    def key(listed, name):
        tested.add(listed)
        return x.press(name)

    # The list itself, and which keys it names.
    s = key("Ctrl+/", "ctrl+slash")
    check(s["sheets"]["shortcuts"], "Ctrl+/ opens the shortcuts list")
    listed = [k for row in s.get("shortcutsListed", []) for k in row.split("  ") if not k.endswith("clique")]
    x.snapshot("shortcuts-list")
    s = x.press("Escape")
    check(not s["sheets"]["shortcuts"], "Esc closes the shortcuts list")
    x.focus_window()

    # Split, then the arrows up and down between the cuts.
    x.press("Right")
    t = x.press("Right")["time"]
    s = key("Ctrl+B", "ctrl+b")
    check(len(s["cutTimes"]) == 2 and near(s["cutTimes"][1], t, 0.05), "Ctrl+B splits at the playhead",
          f"({s['cutTimes']} at {t})")
    cut = s["cutTimes"][1]
    s = key("↓", "Down")
    check(near(s["time"], s["duration"], 0.05), "↓ goes to the next cut (the end)", f"({s['time']})")
    s = key("↑", "Up")
    check(near(s["time"], cut, 0.05), "↑ goes to the previous cut", f"({s['time']} for {cut})")
    s = x.press("Up")
    check(near(s["time"], 0, 0.05), "↑ again goes to the start", f"({s['time']})")

    # J, K and L, and Shift with the arrows.
    # Quick presses: the fixture is short and a late rate reading would see
    # the end of the video instead.
    tested.add("L")
    x.key("l")
    s = x.wait(lambda s: s["rate"] == 1, 10)
    check(s is not None, "L plays forward")
    x.key("l")
    s = x.wait(lambda s: s["rate"] == 2, 10)
    check(s is not None, "L again plays twice as fast")
    s = key("K", "k")
    # A loaded machine may take a while to stop the sound and tell the state.
    s = x.wait(lambda s: s.get("rate") == 0, 10) or s
    check(s["rate"] == 0, "K pauses", f"(rate {s['rate']})")
    s = x.press("shift+Up")  # up with Shift is a plain up: back to the cut or the start
    x.press("Up")
    x.press("Up")
    for _ in range(4):
        s = x.press("shift+Right")
    check(near(s["time"], 4, 0.01), "Shift+→ moves 1 s each", f"({s['time']})")
    before = s["time"]
    s = key("J", "j")
    check(s["rate"] < 0 or (s["rate"] == 0 and near(s["time"], before - 2, 0.05)), "J plays backwards or goes 2 s back",
          f"(rate {s['rate']}, time {s['time']})")
    s = x.press("k")
    s = x.wait(lambda s: s.get("rate") == 0, 10) or s
    check(s["rate"] == 0, "K pauses a backward play")
    s = key("←", "Left")
    s2 = key("→", "Right")
    check(near(s2["time"], s["time"] + FRAME), "← and → step frames", f"({s['time']} → {s2['time']})")

    # Marks.
    s = key("I", "i")
    check(near(s["markIn"], s["time"]), "I marks the start of the range", f"({s['markIn']} at {s['time']})")
    for _ in range(10):
        x.press("Right")
    s = key("O", "o")
    check(near(s["markOut"], s["time"]), "O marks the end of the range", f"({s['markOut']} at {s['time']})")

    # Markers.
    # A marker reaches the state with the project's next commit, which a
    # loaded machine may hold back past the quiet the press waits for.
    s = key("M", "m")
    s = x.wait(lambda s: len(s["markers"]) == 1, 30) or s
    check(len(s["markers"]) == 1, "M puts a marker", f"({s['markers']})")
    first = s["time"]
    x.press("shift+Right")
    s = x.press("m")
    s = x.wait(lambda s: len(s["markers"]) == 2, 30) or s
    second = s["time"]
    check(len(s["markers"]) == 2, "M puts a second marker", f"({s['markers']})")
    s = key(",", "comma")
    check(near(s["time"], first, 0.01), ", goes to the previous marker", f"({s['time']} for {first})")
    s = key(".", "period")
    check(near(s["time"], second, 0.01), ". goes to the next marker", f"({s['time']} for {second})")

    # The big preview.
    s = key("Ctrl+Shift+F", "ctrl+shift+f")
    check(s["bigPreview"], "Ctrl+Shift+F shows the big preview")
    x.snapshot("big-preview")
    s = key("Esc", "Escape")
    check(not s["bigPreview"], "Esc leaves the big preview")

    # Trims: inside the second clip, away from its edges.
    x.press("Up")
    s = x.press("shift+Right")
    length = s["duration"]
    s = key("Q", "q")
    check(near(s["duration"], length - 1, 0.05), "Q cuts from the clip's start to the playhead",
          f"({length} → {s['duration']})")
    length = s["duration"]
    x.press("shift+Right")
    s = key("W", "w")
    check(s["duration"] < length - 0.5, "W cuts from the playhead to the clip's end", f"({length} → {s['duration']})")

    # A text: T opens it for typing, and what is typed is text, not keys.
    x.press("Home")
    x.press("Up")
    s = x.settled()
    before = s
    s = key("T", "t")
    check(len(s["overlays"]) == 1, "T adds a text at the playhead", f"({s['overlays']})")
    s = x.wait(lambda s: s.get("popup") or "QPlainTextEdit" in s["focus"], 3) or x.state()
    check("QPlainTextEdit" in s["focus"], "the new text opens for typing", f"(focus {s['focus']})")
    x.key("ctrl+a")  # the new text's sample words go
    x.xdo("type", "--delay", "30", "Oi q m")
    time.sleep(0.3)
    x.snapshot("typing-a-text")
    s = x.press("Return")
    check(s["overlays"] == ["Oi q m"], "keys typed into the text are the text", f"({s['overlays']})")
    check(s["rate"] == 0 and len(s["markers"]) == len(before["markers"]) and near(s["duration"], before["duration"]),
          "typing plays nothing, trims nothing, marks nothing")
    x.focus_window()
    s = x.press("Right")
    check(near(s["time"], before["time"] + FRAME), "keys work again after editing a text", f"({s['time']})")
    x.press("Left")

    # Copy, paste, duplicate and delete the selected text.
    s = key("Ctrl+C", "ctrl+c")
    s = key("Ctrl+V", "ctrl+v")
    check(len(s["overlays"]) == 2, "Ctrl+C then Ctrl+V pastes a copy of the text",
          f"({s['overlays']}, selection {s['selection']})")
    s = key("Ctrl+D", "ctrl+d")
    check(len(s["overlays"]) == 3, "Ctrl+D duplicates the selected text", f"({s['overlays']})")
    s = key("Delete", "Delete")
    check(len(s["overlays"]) == 2, "Delete deletes the selection", f"({s['overlays']})")
    s = key("Ctrl+Z", "ctrl+z")
    check(len(s["overlays"]) == 3, "Ctrl+Z undoes", f"({s['overlays']})")
    s = key("Ctrl+Shift+Z", "ctrl+shift+z")
    check(len(s["overlays"]) == 2, "Ctrl+Shift+Z redoes", f"({s['overlays']})")

    # Zoom of the timeline.
    zoom = x.state()["zoom"]
    s = key("Ctrl+=", "ctrl+equal")
    check(s["zoom"] > zoom, "Ctrl+= zooms the timeline in", f"({zoom} → {s['zoom']})")
    zoom = s["zoom"]
    s = key("Ctrl+-", "ctrl+minus")
    check(s["zoom"] < zoom, "Ctrl+- zooms the timeline out", f"({zoom} → {s['zoom']})")

    # Sheets and windows: each opens, and Esc closes it.
    def opens(listed, name, shown, what):
        s = key(listed, name)
        s = x.wait(shown, 5) or x.state()
        check(shown(s), what, f"(windows {s['windows']}, sheets {s['sheets']})")
        x.snapshot(name.replace("+", "-"))
        x.press("Escape")
        s = x.wait(lambda s: not shown(s), 5)
        check(s is not None, f"Esc closes what {listed} opened")
        x.focus_window()

    def window_titled(*words):
        return lambda s: any(all(w in t for w in words) for t in s["windows"])

    opens("Ctrl+E", "ctrl+e", lambda s: s["sheets"]["exportar"], "Ctrl+E opens the export sheet")
    opens("Ctrl+Shift+R", "ctrl+shift+r", lambda s: s["sheets"]["recorder"], "Ctrl+Shift+R opens the recorder")
    opens("Ctrl+,", "ctrl+comma", window_titled("Configurações"), "Ctrl+, opens the settings (Configurações)")
    opens("Ctrl+O", "ctrl+o", window_titled("QFileDialog"), "Ctrl+O asks for a video or project")
    opens("Ctrl+I", "ctrl+i", window_titled("QFileDialog"), "Ctrl+I asks for a video to add")
    opens("Ctrl+Shift+S", "ctrl+shift+s", window_titled("QFileDialog"), "Ctrl+Shift+S asks where to save")

    # Last: closing the project.
    s = key("Ctrl+W", "ctrl+w")
    s = x.wait(lambda s: not s["studio"], 5) or s
    check(not s["studio"], "Ctrl+W closes the project and shows the projects")
    x.snapshot("closed")

    tested.add("Espaço")  # played and paused above
    missing = [k for k in listed if k not in tested]
    check(listed and not missing, "every key of the shortcuts list was pressed", f"(untested: {missing}, list: {listed})")


def bench(x, presses):
    """Time from each press (the X server's stamp) to the editor's change."""
    skip_lines = x.keys_handled()
    for i in range(presses):
        x.key("i" if i % 2 == 0 else "Right")
        time.sleep(0.05)
    time.sleep(0.5)
    with open(os.path.join(x.probe, "keys.log")) as f:
        lines = [l.split() for l in f.readlines()[skip_lines:]]
    names = {"73": "I", "16777236": "→"}
    by_key = {}
    for key, handled, stamp, decided in lines:
        if handled == "1":
            by_key.setdefault(names.get(key, key), []).append(int(decided) - int(stamp))
    if not by_key:
        sys.exit("FAIL: no key reached the keyboard map")
    for name, delays in sorted(by_key.items()) + [("all", sorted(d for v in by_key.values() for d in v))]:
        delays = sorted(delays)
        median = delays[len(delays) // 2]
        p95 = delays[min(len(delays) - 1, int(len(delays) * 0.95))]
        print(f"key press to editor change, {name}: {len(delays)} presses, median {median} ms, 95th percentile "
              f"{p95} ms, worst {delays[-1]} ms, {sum(d > 16 for d in delays)} over 16 ms (goal ≤ 16 ms)")


def arguments(doc):
    """The program and the snapshot folder a window test was given, once the
    tools it drives are found (else it skips)."""
    if len(sys.argv) < 3:
        sys.exit(doc)
    for tool in ("Xvfb", "xdotool", "ffmpeg"):
        if not shutil.which(tool):
            skip(f"{tool} is missing (scripts/setup installs xvfb, xdotool and ffmpeg)")
    os.makedirs(sys.argv[2], exist_ok=True)
    return sys.argv[1], sys.argv[2]


def outcome(x):
    """0 when every check passed; else the session's output, the failed
    checks and 1."""
    if failures:
        print(x.output())
        print(f"FAILED: {len(failures)} checks: {failures}")
        return 1
    return 0


def main():
    mervex, snapshots = arguments(__doc__)
    presses = int(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[3] == "--bench" else 0
    x = Session(mervex, snapshots)
    try:
        x.start_x()
        video = os.path.join(x.work, "fala.mp4")
        make_video(video)
        x.start_app(video)
        s = x.wait(lambda s: s.get("studio") and not s.get("busy") and s.get("ruler") and s.get("readout"), 60)
        if s is None:
            print(x.output())
            sys.exit("FAIL: the video did not open in the studio")
        if x.wait(lambda s: s.get("previewBuilt"), 60) is None:
            print(x.output())
            sys.exit("FAIL: the preview of the opened video was never built")
        x.focus_window()
        x.snapshot("opened")
        if presses:
            bench(x, presses)
            return 0
        play_and_pause(x)
        frame_step(x)
        paused_ruler_click(x)
        library_tabs(x)
        inspector_groups(x)
        every_listed_key(x)
        if x.app.poll() is not None:
            check(False, "the program still runs", f"(status {x.app.returncode})")
        if failures:
            print(x.output())
            print(f"FAILED: {len(failures)} checks: {failures}")
            return 1
        if pending:
            print(f"passed, with pending checks: {pending}")
        return 0
    finally:
        x.stop()


if __name__ == "__main__":
    sys.exit(main())
